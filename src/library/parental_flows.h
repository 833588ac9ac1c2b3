#pragma once
// The dialog flows of the parental code and of the controlled categories. A flow runs on behalf
// of a screen, which shows its PIN pads, confirmations and notices; when the screen closes while
// a dialog is open the flow stops without a notice. UI thread only.

#include "catalogue/kinds.h"
#include "library/parental_holder.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace telvora {

class AppLocalizations;

// What a flow needs of the calling screen. The screens implement it over their PIN pad and
// confirmation dialogs; tests fake it. Deleting the object means the screen is gone.
class ParentalDialogs : public QObject {
    Q_OBJECT
public:
    // A complete four-digit entry to none (accept: the pad closes and returns the code) or a
    // message (the pad clears the entry and shows it).
    using PinValidator = std::function<std::optional<QString>(const QString &code)>;

    using QObject::QObject;

    // A PIN pad; the code entered and accepted, none when cancelled. Without a validator every
    // complete entry is accepted.
    virtual QCoro::Task<std::optional<QString>> showPinPad(QString title, QString subtitle, PinValidator validator) = 0;
    // A confirmation with the dialog's Cancel (false) and the confirming action (true); a tap
    // outside answers false.
    virtual QCoro::Task<bool> confirm(QString title, QString message, QString confirmLabel) = 0;
    // The standard 4-second notice.
    virtual void showNotice(const QString &text);
    // Whether the screen is still shown (it may be alive but covered or closing).
    virtual bool isShown() const { return true; }
    // The screen's language.
    virtual const AppLocalizations &localizations() const;
};

// The verify pad's message for a check result; none when accepted.
std::optional<QString> pinCheckMessage(const AppLocalizations &l10n, const PinCheckResult &result);

// Asks for a new code twice and stores it; true when it was confirmed and stored. Without
// title or subtitle the defaults of setting a first code are used.
QCoro::Task<bool> askForNewPin(ParentalDialogs *screen, ParentalHolder *holder,
                               std::optional<QString> title = std::nullopt,
                               std::optional<QString> subtitle = std::nullopt);
// True when the right code was entered.
QCoro::Task<bool> askForPin(ParentalDialogs *screen, ParentalHolder *holder);
// A new code when none is set, else the code.
QCoro::Task<bool> ensureParentalAccess(ParentalDialogs *screen, ParentalHolder *holder);

// The settings flows.
QCoro::Task<void> setParentalCode(ParentalDialogs *screen, ParentalHolder *holder);
QCoro::Task<void> changeParentalCode(ParentalDialogs *screen, ParentalHolder *holder);
QCoro::Task<void> removeParentalCode(ParentalDialogs *screen, ParentalHolder *holder);

// Puts a category under control, asking for a new code first when none is set.
QCoro::Task<void> putCategoryUnderControl(ParentalDialogs *screen, ParentalHolder *holder, CatalogueKind kind,
                                          QString category);
// The selected category of a film or series list screen.
struct CategorySelection {
    std::function<std::optional<QString>()> selected;
    // FilmsState::isCategoryHidden / SeriesState::isCategoryHidden after the holders refreshed.
    std::function<bool(const QString &)> isHidden;
    std::function<void()> clear;
};
// putCategoryUnderControl for the film and series lists; afterwards, while the screen is shown,
// a selection of that category is cleared once it is hidden.
QCoro::Task<void> putFilmCategoryUnderControl(ParentalDialogs *screen, ParentalHolder *holder, QString category,
                                              CategorySelection selection);
QCoro::Task<void> putSeriesCategoryUnderControl(ParentalDialogs *screen, ParentalHolder *holder, QString category,
                                                CategorySelection selection);

// Releases a controlled category after a confirmation; no code is asked (the controlled content
// screens are behind it).
QCoro::Task<void> releaseCategory(ParentalDialogs *screen, ParentalHolder *holder, CatalogueKind kind,
                                  QString category);

} // namespace telvora

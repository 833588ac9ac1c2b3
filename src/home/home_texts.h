#pragma once
// The texts of the home frame, the playlist cards and the import form that follow rules: the
// destinations' labels, the user's initials, a card's source and expiry lines, the import
// button and the link test's count.

#include "sources/playlist.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

class AppLocalizations;

inline constexpr int kHomeDestinationCount = 6;
inline constexpr int kPreferencesIndex = 5;

// The label of a destination (0 Live … 4 Controlled content); any other index is Preferences.
// Only Controlled content has a short form.
QString homeDestinationLabel(const AppLocalizations &l10n, int index, bool shortForm = false);

// The first letters of the first and last words of the trimmed name, in capitals; "?" when
// the name is blank.
QString userInitials(const QString &name);
// The first letter of the trimmed name in capitals; "?" when it is blank.
QString avatarInitial(const QString &name);

// "M3U · 3 channels".
QString playlistSourceLine(const AppLocalizations &l10n, const Playlist &playlist);

struct ExpiryLine {
    QString text;
    bool expired = false;
    bool operator==(const ExpiryLine &) const = default;
};
// None without an expiry. Expired when the current time is not before the expiry; the date is
// the local date in the language's medium form.
std::optional<ExpiryLine> playlistExpiryLine(const AppLocalizations &l10n, const Playlist &playlist,
                                             qint64 nowMicros);

// The M3U form's Import button, before and after a link test.
QString importButtonText(const AppLocalizations &l10n, std::optional<qint64> testedCount);
// The first line of the test box after a successful test.
QString detectedChannelsText(const AppLocalizations &l10n, qint64 count);

// The same for QML, in the language given (App.language), so that a binding follows it.
class HomeTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString destinationLabel(int index, bool shortForm, const QString &language) const;
    Q_INVOKABLE QString initials(const QString &name) const { return userInitials(name); }
    Q_INVOKABLE QString initial(const QString &name) const { return avatarInitial(name); }
};

} // namespace telvora

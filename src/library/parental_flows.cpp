/*
 * Runs the dialogs that set, change, check and remove the parental code, and those that put a
 * category under control or release it. A flow is a coroutine that opens pads or confirmations on
 * a screen, awaits the answers and then applies them through ParentalHolder. The larger flows
 * build on askForNewPin and askForPin, and a false result from these ends the caller early. The
 * screen can be deleted during a wait, so flows that use it afterwards hold it in a QPointer and
 * test stillShown first. The holder comes as a plain pointer and has to outlive the flow.
 */
#include "library/parental_flows.h"

#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/notice_center.h"

#include <QPointer>

namespace telvora {

namespace {

// The QPointer turns null when the screen is deleted, so isShown() is asked only of a live object.
// A live screen that answers false counts as gone too.
bool stillShown(const QPointer<ParentalDialogs> &screen)
{
    return screen && screen->isShown();
}

// Waits for the shared flow to end, whatever its outcome, then drops a selection left on a hidden
// category. The selection's callbacks are held by value in the coroutine, because they run after
// the caller has moved on.
QCoro::Task<void> putListCategoryUnderControl(ParentalDialogs *screen, ParentalHolder *holder, CatalogueKind kind,
                                              QString category, CategorySelection selection)
{
    QPointer<ParentalDialogs> shown(screen);
    auto putting = putCategoryUnderControl(screen, holder, kind, category);
    co_await putting;
    // The user may have selected another category during the wait, and after a cancelled code
    // prompt the category may still be visible. In both cases the selection has to stay.
    if (stillShown(shown) && selection.selected() == category && selection.isHidden(category))
        selection.clear();
}

} // namespace

void ParentalDialogs::showNotice(const QString &text)
{
    notices().showSnack(text);
}

const AppLocalizations &ParentalDialogs::localizations() const
{
    // Without an App instance the current localizations are used, so the flows still get their
    // texts.
    if (App *app = App::instance())
        return app->localizations();
    return currentLocalizations();
}

// Turns a check result into what a PinValidator answers: a rejection or a lock becomes the pad's
// message, while PinAccepted falls through to none, which closes the pad.
std::optional<QString> pinCheckMessage(const AppLocalizations &l10n, const PinCheckResult &result)
{
    if (const auto *rejected = std::get_if<PinRejected>(&result)) {
        // checkPin gives 4 down to 1 here, since the fifth wrong entry in a row answers PinLocked
        // instead.
        const int n = rejected->attemptsLeft;
        return l10n
            .plural(n, l10n.tx(QStringLiteral("Wrong code. %1 attempts left."), QStringLiteral("Code incorrect. Il reste %1 essais.")),
                    l10n.tx(QStringLiteral("Wrong code. %1 attempt left."), QStringLiteral("Code incorrect. Il reste %1 essai.")))
            .arg(n);
    }
    if (const auto *locked = std::get_if<PinLocked>(&result)) {
        // Whole seconds, rounded down but at least 1: 29,999,999 micros shows 29, and 400,000
        // would give 0 and is raised to 1, so a code that is still locked never shows "0 s".
        const qint64 seconds = qMax<qint64>(1, locked->remainingMicros / 1'000'000);
        return l10n.tx(QStringLiteral("Too many attempts. Try again in %1 s."), QStringLiteral("Trop d'essais. Réessayez dans %1 s."))
            .arg(seconds);
    }
    return std::nullopt;
}

// Chains two pads and a save. False covers a cancel, a screen that closed after the first pad and
// a failed save; only the failed save shows a notice.
QCoro::Task<bool> askForNewPin(ParentalDialogs *screen, ParentalHolder *holder, std::optional<QString> title,
                               std::optional<QString> subtitle)
{
    QPointer<ParentalDialogs> shown(screen);
    const AppLocalizations &l10n = screen->localizations();
    // All texts are built before the first co_await, so no later step has to ask a possibly
    // deleted screen for its language.
    const QString firstTitle =
        title.value_or(l10n.tx(QStringLiteral("Set the parental code"), QStringLiteral("Définir le code parental")));
    const QString firstSubtitle = subtitle.value_or(
        l10n.tx(QStringLiteral("Choose a 4-digit code."), QStringLiteral("Choisissez un code à 4 chiffres.")));
    const QString confirmTitle = l10n.tx(QStringLiteral("Confirm the code"), QStringLiteral("Confirmez le code"));
    const QString confirmSubtitle =
        l10n.tx(QStringLiteral("Enter it a second time."), QStringLiteral("Saisissez-le une seconde fois."));
    const QString mismatch = l10n.tx(QStringLiteral("The two codes don't match. Try again."),
                                     QStringLiteral("Les deux codes ne correspondent pas. Réessayez."));
    const QString notSaved = l10n.tx(QStringLiteral("The parental code could not be saved. Try again."),
                                     QStringLiteral("Le code parental n'a pas pu être enregistré. Réessayez."));

    // With no validator the first pad takes any complete entry; only the second pad has something
    // to compare with.
    auto first = screen->showPinPad(firstTitle, firstSubtitle, nullptr);
    const std::optional<QString> code = co_await first;
    if (!code || !stillShown(shown))
        co_return false;
    const QString chosen = *code;
    // The lambda owns copies of the code and the message, so it doesn't depend on this frame's
    // locals. With 1234 chosen, entering 1243 clears the second pad and shows the mismatch, while
    // 1234 stays the code to repeat; choosing another one means cancelling.
    ParentalDialogs::PinValidator same = [chosen, mismatch](const QString &entry) -> std::optional<QString> {
        if (entry == chosen)
            return std::nullopt;
        return mismatch;
    };
    auto second = shown->showPinPad(confirmTitle, confirmSubtitle, same);
    const std::optional<QString> confirmed = co_await second;
    if (!confirmed)
        co_return false;
    // Once confirmed, the code is stored whether or not the screen is still there; only the
    // failure notice depends on it.
    auto storing = holder->setPin(chosen);
    const bool stored = co_await storing;
    if (!stored) {
        if (stillShown(shown))
            shown->showNotice(notSaved);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> askForPin(ParentalDialogs *screen, ParentalHolder *holder)
{
    const AppLocalizations &l10n = screen->localizations();
    QPointer<ParentalHolder> checker(holder);
    // Runs for each complete entry while the pad stays open, so every wrong one counts towards the
    // lock-out; cancelling the pad counts nothing. l10n is held by reference and must outlive the
    // pad.
    ParentalDialogs::PinValidator check = [checker, &l10n](const QString &entry) -> std::optional<QString> {
        if (!checker)
            return std::nullopt;
        return pinCheckMessage(l10n, checker->checkPin(entry));
    };
    auto pad = screen->showPinPad(l10n.tx(QStringLiteral("Parental code"), QStringLiteral("Code parental")),
                                  l10n.tx(QStringLiteral("Enter your 4-digit code."),
                                          QStringLiteral("Saisissez votre code à 4 chiffres.")),
                                  check);
    const std::optional<QString> code = co_await pad;
    // The pad returns a code only after the validator accepted it, so having a value is the whole
    // answer and the code isn't checked again.
    co_return code.has_value();
}

QCoro::Task<bool> ensureParentalAccess(ParentalDialogs *screen, ParentalHolder *holder)
{
    // With no code yet, choosing and storing one grants access by itself; the new code isn't asked
    // for again.
    if (!holder->pinSet()) {
        auto asking = askForNewPin(screen, holder);
        co_return co_await asking;
    }
    auto asking = askForPin(screen, holder);
    co_return co_await asking;
}

QCoro::Task<void> setParentalCode(ParentalDialogs *screen, ParentalHolder *holder)
{
    QPointer<ParentalDialogs> shown(screen);
    const AppLocalizations &l10n = screen->localizations();
    auto asking = askForNewPin(screen, holder);
    // co_await binds tighter than &&, so the screen is tested after the wait, not before it. A
    // failed save needs no notice here, as askForNewPin has shown one.
    if (co_await asking && stillShown(shown))
        shown->showNotice(l10n.tx(QStringLiteral("Parental code set."), QStringLiteral("Code parental défini.")));
}

// The current code must be entered before a new one can be chosen. It stays in force until the new
// one is stored, so cancelling at any pad changes nothing.
QCoro::Task<void> changeParentalCode(ParentalDialogs *screen, ParentalHolder *holder)
{
    QPointer<ParentalDialogs> shown(screen);
    const AppLocalizations &l10n = screen->localizations();
    auto current = askForPin(screen, holder);
    if (!co_await current || !stillShown(shown))
        co_return;
    auto next = askForNewPin(shown, holder, l10n.tx(QStringLiteral("New code"), QStringLiteral("Nouveau code")),
                             l10n.tx(QStringLiteral("Choose your new 4-digit code."),
                                     QStringLiteral("Choisissez votre nouveau code à 4 chiffres.")));
    if (co_await next && stillShown(shown))
        shown->showNotice(l10n.tx(QStringLiteral("Parental code changed."), QStringLiteral("Code parental modifié.")));
}

// Asks for the code first and for the confirmation second, so the question is put only to someone
// who knows the code.
QCoro::Task<void> removeParentalCode(ParentalDialogs *screen, ParentalHolder *holder)
{
    QPointer<ParentalDialogs> shown(screen);
    const AppLocalizations &l10n = screen->localizations();
    auto current = askForPin(screen, holder);
    if (!co_await current || !stillShown(shown))
        co_return;
    auto asking = shown->confirm(
        l10n.tx(QStringLiteral("Remove the parental code?"), QStringLiteral("Supprimer le code parental ?")),
        l10n.tx(QStringLiteral("Every category you put under control becomes visible again. Adult categories stay "
                               "hidden and will need a new code."),
                QStringLiteral("Toutes les catégories que vous aviez placées sous contrôle redeviennent visibles. "
                               "Les catégories adultes restent masquées et demanderont un nouveau code.")),
        l10n.tx(QStringLiteral("Remove the parental code"), QStringLiteral("Supprimer le code parental")));
    if (!co_await asking)
        co_return;
    // After the confirmation the removal goes ahead even if the screen closes; the screen is
    // needed only to report the outcome.
    auto removing = holder->removeCode();
    const bool removed = co_await removing;
    if (!stillShown(shown))
        co_return;
    if (removed)
        shown->showNotice(l10n.tx(QStringLiteral("Parental code removed: the controlled categories are released."),
                                  QStringLiteral("Code parental supprimé : les catégories contrôlées sont libérées.")));
    else
        shown->showNotice(l10n.tx(QStringLiteral("The parental code could not be removed. Try again."),
                                  QStringLiteral("Le code parental n'a pas pu être supprimé. Réessayez.")));
}

QCoro::Task<void> putCategoryUnderControl(ParentalDialogs *screen, ParentalHolder *holder, CatalogueKind kind,
                                          QString category)
{
    QPointer<ParentalDialogs> shown(screen);
    const AppLocalizations &l10n = screen->localizations();
    // A code is asked for only when none exists. With one already set, the category goes under
    // control without any prompt.
    if (!holder->pinSet()) {
        auto asking = askForNewPin(screen, holder);
        if (!co_await asking)
            co_return;
    }
    // If the screen closed after the new code was stored, the code is kept but the category is
    // left as it was.
    if (!stillShown(shown))
        co_return;
    // This saves the set, refreshes the list holders and publishes before it returns. Listeners
    // run in between and may close the screen, hence the second test below.
    holder->setControlled(kind, category, true);
    if (stillShown(shown))
        shown->showNotice(l10n.tx(QStringLiteral("“%1” is now under parental control."),
                                  QStringLiteral("« %1 » est passée sous contrôle parental."))
                              .arg(category));
}

QCoro::Task<void> putFilmCategoryUnderControl(ParentalDialogs *screen, ParentalHolder *holder, QString category,
                                              CategorySelection selection)
{
    // Not a coroutine itself: it hands back the inner task, whose frame takes over the moved
    // category and callbacks.
    return putListCategoryUnderControl(screen, holder, CatalogueKind::movies, std::move(category), std::move(selection));
}

QCoro::Task<void> putSeriesCategoryUnderControl(ParentalDialogs *screen, ParentalHolder *holder, QString category,
                                                CategorySelection selection)
{
    return putListCategoryUnderControl(screen, holder, CatalogueKind::series, std::move(category), std::move(selection));
}

// The reverse of putCategoryUnderControl, with a confirmation where that flow may ask for a new
// code.
QCoro::Task<void> releaseCategory(ParentalDialogs *screen, ParentalHolder *holder, CatalogueKind kind,
                                  QString category)
{
    QPointer<ParentalDialogs> shown(screen);
    const AppLocalizations &l10n = screen->localizations();
    auto asking = screen->confirm(
        l10n.tx(QStringLiteral("Release this category?"), QStringLiteral("Libérer cette catégorie ?")),
        l10n.tx(QStringLiteral("“%1” will be visible again in the normal lists."),
                QStringLiteral("« %1 » redeviendra visible dans les listes normales."))
            .arg(category),
        l10n.tx(QStringLiteral("Release"), QStringLiteral("Libérer")));
    if (!co_await asking)
        co_return;
    // Only a confirmed answer gets here, and it is applied even when the screen has closed
    // meanwhile.
    holder->setControlled(kind, category, false);
    if (stillShown(shown))
        shown->showNotice(
            l10n.tx(QStringLiteral("“%1” is visible again."), QStringLiteral("« %1 » est de nouveau visible.")).arg(category));
}

} // namespace telvora

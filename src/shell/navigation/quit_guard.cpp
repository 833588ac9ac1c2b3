/*
 * Decides what a back request on a root route does, and runs the quit dialog. installQuitGuard
 * gives the route a guard that tries the back step, then starts confirmQuit, which awaits
 * confirmAction and quits on true. The dialogShowing flag is shared by the whole process, so one
 * open quit dialog blocks a second from any navigator.
 */
#include "shell/navigation/quit_guard.h"

#include "shell/localization.h"
#include "shell/qml_modules.h"

#include <QCoreApplication>
#include <QPointer>

namespace telvora {

namespace {
bool dialogShowing = false;
std::optional<bool> confirmationForTests;
} // namespace

bool quitConfirmationEnabled()
{
    return confirmationForTests.value_or(kQuitConfirmationEnabled);
}

void setQuitConfirmationForTests(std::optional<bool> enabled)
{
    confirmationForTests = enabled;
}

QUrl confirmDialogScreen()
{
    return qmlModuleFile(QStringLiteral("Shell"), QStringLiteral("ConfirmDialog.qml"));
}

void installQuitGuard(Navigator &navigator, Route &route, std::function<bool()> backStep, bool confirmationEnabled)
{
    if (!backStep && !confirmationEnabled)
        return;
    // The route stores the guard, which may outlive the navigator; the pointer is then null and
    // the request is refused without a dialog.
    QPointer<Navigator> nav(&navigator);
    route.setPopGuard([nav, backStep = std::move(backStep), confirmationEnabled] {
        if (backStep && backStep())
            return false;
        if (confirmationEnabled) {
            // Not awaited, as a guard must answer at once: the route stays, and the coroutine
            // quits later if the user agrees.
            if (nav)
                confirmQuit(*nav);
            return false;
        }
        return true;
    });
}

bool quitDialogShowing()
{
    return dialogShowing;
}

QCoro::Task<bool> confirmAction(Navigator &navigator, QString title, QString message, QString confirmLabel,
                                bool destructive)
{
    QVariantMap arguments{{QStringLiteral("title"), title},
                          {QStringLiteral("message"), message},
                          {QStringLiteral("confirmLabel"), confirmLabel},
                          {QStringLiteral("destructive"), destructive}};
    auto dialog = navigator.showDialog(confirmDialogScreen(), arguments, true);
    const QVariant result = co_await dialog;
    // A dialog closed without a result gives an invalid QVariant, which counts as a refusal.
    co_return result.isValid() && result.toBool();
}

QCoro::Task<void> confirmQuit(Navigator &navigator)
{
    if (dialogShowing)
        co_return;
    // Set before the first suspension, so a request arriving during the wait sees it.
    dialogShowing = true;
    try {
        const AppLocalizations &l = currentLocalizations();
        auto dialog = confirmAction(navigator, l.tx(QStringLiteral("Quit Telvora?"), QStringLiteral("Quitter Telvora ?")),
                                    l.tx(QStringLiteral("The app will close. Your playlists will be here next time you open it."),
                                         QStringLiteral("L'application va se fermer. Vous retrouverez vos playlists à la prochaine ouverture.")),
                                    l.tx(QStringLiteral("Quit"), QStringLiteral("Quitter")));
        const bool quit = co_await dialog;
        if (quit)
            QCoreApplication::quit();
    } catch (...) {
        // Without this reset, a failed dialog would block later quit requests for the rest of the
        // run.
        dialogShowing = false;
        throw;
    }
    dialogShowing = false;
}

} // namespace telvora

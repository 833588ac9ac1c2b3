#pragma once
// The back guard of root screens, the quit confirmation, and the shared confirmation dialog.

#include "shell/navigation/navigator.h"

#include <functional>
#include <optional>

namespace telvora {

// Whether this build asks before quitting; the desktop sends no back action to root screens.
inline constexpr bool kQuitConfirmationEnabled = false;
// The switch of the run: the build's, unless a test set another.
bool quitConfirmationEnabled();
void setQuitConfirmationForTests(std::optional<bool> enabled);

// Wraps a root route: a back request first runs the back step (true: handled), then asks before
// quitting when confirmation is on, else pops. Without a back step and without confirmation it
// adds nothing.
void installQuitGuard(Navigator &navigator, Route &route, std::function<bool()> backStep,
                      bool confirmationEnabled = kQuitConfirmationEnabled);

// Shows the quit dialog once (a second request while it is open does nothing); quits the
// application when it closes with true.
QCoro::Task<void> confirmQuit(Navigator &navigator);
bool quitDialogShowing();

// The shared confirmation dialog: title, message, "Cancel" (focused, false) and the confirming
// button (true); tapping outside gives false. A destructive confirmation shows its button's text
// in the error colour.
QCoro::Task<bool> confirmAction(Navigator &navigator, QString title, QString message, QString confirmLabel,
                                bool destructive = false);

QUrl confirmDialogScreen();

} // namespace telvora

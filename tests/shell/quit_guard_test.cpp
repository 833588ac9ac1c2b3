/*
 * Checks what a back request does on a guarded route: run a back step, open the quit dialog or let
 * the pop go ahead. Each test starts a Navigator, puts a guard on a route with installQuitGuard
 * and sends requests through maybePop, whose result tells whether the route was popped.
 */
#include "shell/navigation/app_routes.h"
#include "shell/navigation/quit_guard.h"
#include "support/async.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::runTask;

TEST(QuitGuard, WithoutBackStepOrConfirmationAddsNothing)
{
    Navigator navigator(std::make_shared<AppRouteTable>());
    navigator.start(routes::signIn);
    Route *page = navigator.pushRoute(AppRouteTable().resolve(routes::signUp, {}));
    installQuitGuard(navigator, *page, {});
    EXPECT_FALSE(page->blocksPop());
    EXPECT_TRUE(navigator.maybePop());
}

TEST(QuitGuard, BackStepsRunFirstThenThePop)
{
    Navigator navigator(std::make_shared<AppRouteTable>());
    navigator.start(routes::init);
    Route *live = navigator.pushRoute(AppRouteTable().resolve(routes::categories, {}));
    bool channelSelected = true, categorySelected = true;
    // Returning true means the request was used up and the page stays; false lets the pop proceed.
    // The first request clears the channel, the second the category, and the third finds nothing
    // left and pops to /init.
    installQuitGuard(navigator, *live, [&] {
        if (channelSelected) {
            channelSelected = false;
            return true;
        }
        if (categorySelected) {
            categorySelected = false;
            return true;
        }
        return false;
    });
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_FALSE(channelSelected);
    EXPECT_TRUE(categorySelected);
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_FALSE(categorySelected);
    EXPECT_TRUE(navigator.maybePop());
    EXPECT_EQ(navigator.routeNames(), QStringList{"/init"});
}

TEST(QuitGuard, ConfirmationOpensOneDialogAndCancelKeepsTheApp)
{
    Navigator navigator(std::make_shared<AppRouteTable>());
    navigator.start(routes::categories);
    // The guarded route is the root, so the request adds the dialog as a second route instead of
    // popping.
    installQuitGuard(navigator, *navigator.top(), {}, true);
    EXPECT_FALSE(navigator.maybePop());
    ASSERT_EQ(navigator.depth(), 2);
    EXPECT_TRUE(quitDialogShowing());
    EXPECT_EQ(navigator.top()->arguments().value(QStringLiteral("title")).toString(), QStringLiteral("Quit Telvora?"));
    // A second back request reaches the dialog's route, which has no guard; the root's guard
    // is not asked again while the dialog is open.
    navigator.popRoute(navigator.top(), false);
    // The dialog must be gone before the next part, which needs a new one to open.
    ASSERT_TRUE(telvora::test::pumpUntil([] { return !quitDialogShowing(); }));
    EXPECT_EQ(navigator.depth(), 1);

    // Two requests in a row with the dialog open: one dialog only.
    navigator.maybePop();
    Route *first = navigator.top();
    // Asks for the dialog directly, past the guard; the depth stays at 2 because one is already
    // showing.
    confirmQuit(navigator);
    EXPECT_EQ(navigator.depth(), 2);
    navigator.popRoute(first); // tapping outside: not confirmed
    ASSERT_TRUE(telvora::test::pumpUntil([] { return !quitDialogShowing(); }));
    EXPECT_EQ(navigator.depth(), 1);
}

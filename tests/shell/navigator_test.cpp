#include "base/platform_services.h"
#include "base/scheduler.h"
#include "shell/navigation/app_routes.h"
#include "shell/navigation/navigator.h"
#include "shell/ui/notice_center.h"
#include "support/async.h"
#include "support/pending_task.h"

#include <gtest/gtest.h>

#include <memory>

using namespace telvora;
using telvora::test::runTask;

namespace {

std::shared_ptr<AppRouteTable> table()
{
    return std::make_shared<AppRouteTable>();
}

QCoro::Task<QVariant> awaitResult(Navigator &navigator, QString name)
{
    auto pushing = navigator.pushNamed(name);
    const QVariant value = co_await pushing;
    co_return value;
}

} // namespace

TEST(AppRoutes, LookupTable)
{
    struct Case {
        const char *name;
        const char *resolved;
        RouteKind kind;
    };
    const Case cases[] = {
        {"/settings", "/settings", RouteKind::plain},   {"/categories", "/categories", RouteKind::plain},
        {"/controlled", "/controlled", RouteKind::plain}, {"/add-playlist", "/add-playlist", RouteKind::standard},
        {"/init", "/init", RouteKind::standard},        {"/sign-up", "/sign-up", RouteKind::standard},
        {"", "/sign-in", RouteKind::standard},          {"/nope", "/sign-in", RouteKind::standard},
        {"settings", "/sign-in", RouteKind::standard},
    };
    AppRouteTable routes;
    for (const Case &c : cases) {
        const RouteSpec spec = routes.resolve(QString::fromUtf8(c.name), {{QStringLiteral("x"), 1}});
        EXPECT_EQ(spec.name, QString::fromUtf8(c.resolved)) << c.name;
        EXPECT_EQ(spec.kind, c.kind) << c.name;
        // The unknown route carries neither the name nor the arguments.
        EXPECT_EQ(spec.arguments.isEmpty(), QString::fromUtf8(c.name) != spec.name) << c.name;
    }
    EXPECT_EQ(homeTabRoutes().size(), 6);
}

TEST(Navigator, PushGivesTheResultOfThePop)
{
    Navigator navigator(table());
    navigator.start(routes::categories);
    auto pending = awaitResult(navigator, routes::addPlaylist);
    EXPECT_EQ(navigator.routeNames(), QStringList({"/categories", "/add-playlist"}));
    EXPECT_FALSE(pending.isReady());
    EXPECT_TRUE(navigator.pop(QStringLiteral("added")));
    EXPECT_EQ(runTask(std::move(pending)), QVariant(QStringLiteral("added")));
    // The last route is never popped.
    EXPECT_FALSE(navigator.pop());
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_EQ(navigator.depth(), 1);
}

// A waiter hears of its route's end even when the route is deleted before the loop runs again:
// popped and then its navigator gone, or gone unpopped with its navigator.
TEST(Navigator, WaitersHearOfTheirRouteEvenWhenItIsDeletedAtOnce)
{
    for (const bool popped : {true, false}) {
        SCOPED_TRACE(popped ? "popped" : "unpopped");
        auto navigator = std::make_unique<Navigator>(table());
        navigator->start(routes::categories);
        telvora::test::PendingTask<QVariant> pending(awaitResult(*navigator, routes::addPlaylist));
        if (popped)
            EXPECT_TRUE(navigator->pop(QStringLiteral("added")));
        navigator.reset();
        ASSERT_TRUE(pending.wait(2000));
        EXPECT_EQ(pending.result(), popped ? QVariant(QStringLiteral("added")) : QVariant());
    }
}

TEST(Navigator, GuardDecidesBackRequests)
{
    Navigator navigator(table());
    navigator.start(routes::categories);
    Route *page = navigator.pushRoute(table()->resolve(routes::settings, {}));
    int steps = 0;
    page->setPopGuard([&] { return ++steps >= 3; });
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_TRUE(navigator.maybePop());
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(steps, 3);
}

TEST(Navigator, RemoveUntilAndReplaceAll)
{
    Navigator navigator(table());
    navigator.start(routes::init);
    navigator.pushNamedRoute(routes::categories);
    navigator.pushNamedRoute(routes::settings);
    auto deep = awaitResult(navigator, routes::addPlaylist);

    navigator.pushNamedAndRemoveUntil(routes::films, [](const Route &r) { return r.name() == routes::categories; });
    EXPECT_EQ(navigator.routeNames(), QStringList({"/init", "/categories", "/films"}));
    EXPECT_FALSE(runTask(std::move(deep)).isValid()); // removed routes complete with no result

    navigator.replaceAllWith(routes::signIn);
    EXPECT_EQ(navigator.routeNames(), QStringList({"/sign-in"}));
    navigator.replaceAllWith(routes::signIn);
    EXPECT_EQ(navigator.routeNames(), QStringList({"/sign-in"}));
}

TEST(Navigator, DialogsAreRoutesClosedWithAResultOrNone)
{
    Navigator navigator(table());
    navigator.start(routes::categories);
    auto confirmed = navigator.showDialog(QUrl(QStringLiteral("qrc:/d.qml")), {}, true);
    ASSERT_EQ(navigator.depth(), 2);
    EXPECT_TRUE(navigator.top()->isDialog());
    navigator.popRoute(navigator.top(), true);
    EXPECT_EQ(runTask(std::move(confirmed)), QVariant(true));

    auto dismissed = navigator.showDialog(QUrl(QStringLiteral("qrc:/d.qml")));
    navigator.popRoute(navigator.top()); // tapping outside
    EXPECT_FALSE(runTask(std::move(dismissed)).isValid());
}

TEST(Navigator, TelevisionPagesHaveNoTransition)
{
    Navigator navigator(table());
    navigator.start(routes::addPlaylist);
    EXPECT_TRUE(navigator.top()->animated());
    navigator.pushNamedRoute(routes::settings);
    EXPECT_FALSE(navigator.top()->animated());
    setDeviceFlagsForTests(DeviceFlags{true, false, false});
    navigator.pushNamedRoute(routes::addPlaylist);
    EXPECT_FALSE(navigator.top()->animated());
    setDeviceFlagsForTests(DeviceFlags{});
}

TEST(Notices, SnackReplacesAndNonHidingNoticesQueue)
{
    ManualScheduler scheduler;
    setAppScheduler(&scheduler);
    NoticeCenter center;

    center.showSnack(QStringLiteral("first"));
    scheduler.advance(std::chrono::milliseconds(1'000));
    center.showSnack(QStringLiteral("second"));
    EXPECT_EQ(center.text(), QStringLiteral("second"));
    scheduler.advance(std::chrono::milliseconds(3'999));
    EXPECT_TRUE(center.showing()); // the new one has its own 4 seconds
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(center.showing());

    center.show(QStringLiteral("a"), 4'000, false);
    center.show(QStringLiteral("b"), 2'000, false);
    EXPECT_EQ(center.text(), QStringLiteral("a"));
    EXPECT_EQ(center.queued(), 1);
    scheduler.advance(std::chrono::milliseconds(4'000));
    EXPECT_EQ(center.text(), QStringLiteral("b"));
    scheduler.advance(std::chrono::milliseconds(2'000));
    EXPECT_FALSE(center.showing());

    // A snack over a queue replaces only the notice on screen: the waiting one still comes.
    center.show(QStringLiteral("card 1 refreshed"), 4'000, false);
    center.show(QStringLiteral("card 2 refreshed"), 4'000, false);
    center.showSnack(QStringLiteral("Parental code set."));
    EXPECT_EQ(center.text(), QStringLiteral("Parental code set."));
    scheduler.advance(std::chrono::milliseconds(4'000));
    EXPECT_EQ(center.text(), QStringLiteral("card 2 refreshed"));
    scheduler.advance(std::chrono::milliseconds(4'000));
    EXPECT_FALSE(center.showing());
    setAppScheduler(nullptr);
}

TEST(Notices, GoWithThePageTheyWereShownOn)
{
    ManualScheduler scheduler;
    setAppScheduler(&scheduler);
    Navigator navigator(table());
    NoticeCenter center;
    center.follow(&navigator);
    navigator.start(routes::signIn);

    // A failed sign-in's notice, and one waiting behind it, go when the page is covered.
    center.show(QStringLiteral("Sign-in failed."), 30'000, false);
    center.show(QStringLiteral("waiting"), 4'000, false);
    navigator.pushNamedRoute(routes::signUp);
    EXPECT_FALSE(center.showing());
    EXPECT_EQ(center.queued(), 0);
    // Going back does not bring them back.
    navigator.maybePop();
    EXPECT_FALSE(center.showing());

    // The page replaced after a later success: its failure notice goes with it.
    center.show(QStringLiteral("Sign-in failed."), 30'000, false);
    navigator.pushReplacementNamed(routes::init);
    EXPECT_FALSE(center.showing());

    // A dialog over the page leaves the page's notice, and one shown under the dialog belongs
    // to the page and stays once the dialog is closed.
    center.show(QStringLiteral("on the page"), 4'000, true);
    QCoro::Task<QVariant> dialog = navigator.showDialog(QUrl(QStringLiteral("qrc:/dialog.qml")));
    EXPECT_EQ(center.text(), QStringLiteral("on the page"));
    center.showSnack(QStringLiteral("Parental code set."));
    navigator.popRoute(navigator.top());
    EXPECT_EQ(center.text(), QStringLiteral("Parental code set."));
    runTask(std::move(dialog));

    // A waiting notice of a page left goes; the one of the page shown next still comes.
    center.show(QStringLiteral("settings result"), 4'000, false);
    navigator.pushNamedAlone(routes::settings);
    EXPECT_FALSE(center.showing());
    center.show(QStringLiteral("“A” is up to date."), 4'000, false);
    center.show(QStringLiteral("“B” is up to date."), 4'000, false);
    scheduler.advance(std::chrono::milliseconds(4'000));
    EXPECT_EQ(center.text(), QStringLiteral("“B” is up to date."));

    // The result of something done follows the user to the page below.
    navigator.pushNamedRoute(routes::changePassword);
    center.show(QStringLiteral("Password changed."), 4'000, false, NoticeScope::app);
    navigator.maybePop();
    EXPECT_EQ(center.text(), QStringLiteral("Password changed."));
    scheduler.advance(std::chrono::milliseconds(4'000));
    EXPECT_FALSE(center.showing());

    // Without a navigator a notice stays its time.
    center.follow(nullptr);
    center.show(QStringLiteral("free"), 4'000, true);
    navigator.pushNamedRoute(routes::signUp);
    EXPECT_TRUE(center.showing());
    setAppScheduler(nullptr);
}

/*
 * Checks the gate a signed-in user passes at startup: a probe of the session decides between the
 * categories, a sign-out and the forced password change. A fake navigator records where the gate
 * leads, and a fake catalogue lets a test hold its refresh open. The real AuthHolder talks to a
 * local server, whose answers can be held back to fix the order of probe and token refresh. That
 * order matters because both use the same stored token, and the last tests have a service that
 * retires the old one on renewal.
 */
#include "account/startup_screen_state.h"

#include "account_fixture.h"

#include <QElapsedTimer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace telvora::test {
namespace {

// Models the route stack as a list. Replacing changes only the last entry while the forced page
// drops the whole stack, so comparing the list also shows whether an earlier screen was left
// underneath.
class FakeNavigator final : public AccountNavigator {
public:
    QStringList routes{QStringLiteral("/init")};
    void replaceCurrentRoute(const QString &routeName) override { routes.last() = routeName; }
    void pushForcedPasswordChangeAlone() override { routes = {QStringLiteral("forced change-password")}; }
};

// A channels holder whose refresh the test finishes itself.
class FakeCatalogue final : public StartupCatalogue {
public:
    bool playlists = false;
    bool channels = false;
    int loads = 0;
    // The delays asked for, in order. Nothing is loaded after them, so tests check the request and
    // needn't wait.
    QList<int> laterLoads;
    QPromise<void> refresh;

    // Started at once, so the future counts as running until finishRefresh() ends it.
    FakeCatalogue() { refresh.start(); }
    bool hasPlaylists() const override { return playlists; }
    bool hasChannels() const override { return channels; }
    // The count goes up before the first wait, so a test sees it as soon as the gate has made the
    // call.
    QCoro::Task<void> ensureLoaded() override
    {
        ++loads;
        QFuture<void> done = refresh.future();
        co_await done;
    }
    void ensureLoadedLater(int delayMs) override { laterLoads.append(delayMs); }
    void finishRefresh() { refresh.finish(); }
};

// Signs a user in with `old-token` and lets the service hand out `renewed`, so the token found
// afterwards tells whether a refresh went through.
class StartupGate : public AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        answer("/token/refresh", HttpAnswer::json(R"({"success":true,"data":{"token":"renewed"}})"));
        auth = std::make_unique<AuthHolder>();
        signIn(*auth);
    }
    void TearDown() override
    {
        // Members outlive TearDown(), so the holder is dropped by hand while the base fixture is
        // still set up.
        auth.reset();
        AccountTest::TearDown();
    }

    // Passes the current `*auth`, so a test that replaces the holder must do so before it calls
    // this.
    std::unique_ptr<StartupScreenState> screen(StartupGateTiming timing = {})
    {
        return std::make_unique<StartupScreenState>(*auth, catalogue, navigator, timing);
    }

    std::unique_ptr<AuthHolder> auth;
    FakeNavigator navigator;
    FakeCatalogue catalogue;
};

// Only a 401, or a 403 whose `data.reason` asks for a password change, counts against the session.
// Other refusals, server errors and silence leave the user signed in.
TEST_F(StartupGate, OutcomesOfTheSessionCheck)
{
    // Never released, so the answer it holds can't arrive and the probe's 100 ms limit decides.
    HttpGate never;
    struct Case {
        const char *name;
        HttpAnswer probe;
        SessionCheck check;
    };
    const Case cases[] = {
        {"200", HttpAnswer::json(R"({"success":true})"), SessionCheck::valid},
        {"204", HttpAnswer::status(204), SessionCheck::valid},
        {"401", HttpAnswer::json(R"({"message":"Unauthenticated."})").withStatus(401), SessionCheck::invalid},
        {"403 password change", HttpAnswer::json(R"({"data":{"reason":"password_change_required"}})").withStatus(403),
         SessionCheck::passwordChangeRequired},
        {"403 other reason", HttpAnswer::json(R"({"data":{"reason":"banned"}})").withStatus(403), SessionCheck::valid},
        {"403 reason at the top", HttpAnswer::json(R"({"reason":"password_change_required"})").withStatus(403),
         SessionCheck::valid},
        {"500", HttpAnswer::bytes("<html>down</html>", "text/html").withStatus(500), SessionCheck::valid},
        {"no answer in time", HttpAnswer::json(R"({"success":true})").heldBy(never), SessionCheck::valid},
    };
    for (const Case &c : cases) {
        answer("/me", c.probe, "GET");
        EXPECT_EQ(runTask(probeSession(100)), c.check) << c.name;
        EXPECT_EQ(server.requests("/api/v1/me").last().header("Authorization"), QByteArray("Bearer old-token")) << c.name;
    }
    // Nothing listens there at all: an offline start keeps the session.
    AccountClientSettings offline = accountClientSettings();
    offline.baseUrl = QStringLiteral("http://127.0.0.1:1/api/v1");
    setAccountClientSettingsForTests(offline);
    EXPECT_EQ(runTask(probeSession(100)), SessionCheck::valid);
}

TEST_F(StartupGate, AValidSessionRenewsTheTokenAndOpensTheCategories)
{
    answer("/me", HttpAnswer::json(R"({"success":true})"), "GET");
    auto start = screen();
    runTask(start->runStartupGate());
    EXPECT_EQ(navigator.routes, QStringList{"/categories"});
    // Checked in memory and in the store: a token renewed only in memory would be lost at the next
    // start.
    EXPECT_EQ(auth->state().user->token, QStringLiteral("renewed"));
    EXPECT_EQ(loadStoredUser()->token, QStringLiteral("renewed"));
    EXPECT_EQ(catalogue.loads, 0);
    EXPECT_TRUE(catalogue.laterLoads.isEmpty()); // no playlists: nothing to refresh
    EXPECT_FALSE(start->refreshing());
}

TEST_F(StartupGate, AnInvalidSessionSignsOut)
{
    answer("/me", HttpAnswer::json(R"({"message":"Unauthenticated."})").withStatus(401), "GET");
    runTask(screen()->runStartupGate());
    EXPECT_EQ(auth->state().status, AuthenticationStatus::unauthenticated);
    // The whole store is compared, so a user record left behind after the sign-out would fail
    // here.
    EXPECT_EQ(backend->stored(), (QMap<QString, QString>{{"log_in_status", "signedOut"}}));
    EXPECT_EQ(navigator.routes, QStringList{"/init"}); // the root's listener takes over
    EXPECT_TRUE(requests("/token/refresh").isEmpty());
}

TEST_F(StartupGate, ARequiredPasswordChangeIsRememberedAndOpensTheForcedPage)
{
    answer("/me", HttpAnswer::json(R"({"data":{"reason":"password_change_required"}})").withStatus(403), "GET");
    // The temporary screen lives to the end of the full expression, so it is there for the whole
    // run of the gate.
    runTask(screen()->runStartupGate());
    EXPECT_EQ(navigator.routes, QStringList{"forced change-password"});
    EXPECT_TRUE(auth->state().user->mustChangePassword);
    EXPECT_TRUE(loadStoredUser()->mustChangePassword);

    // The next start opens the forced page without asking the service.
    navigator.routes = {QStringLiteral("/init")};
    // The first gate has already probed, so the count is taken here and must be the same after the
    // second start.
    const qsizetype probes = server.requests("/api/v1/me").size();
    runTask(screen()->runStartupGate());
    EXPECT_EQ(navigator.routes, QStringList{"forced change-password"});
    EXPECT_EQ(server.requests("/api/v1/me").size(), probes);
    EXPECT_TRUE(requests("/token/refresh").isEmpty());
}

TEST_F(StartupGate, NoAnswerWithinTheLimitCountsAsValid)
{
    HttpGate never;
    answer("/me", HttpAnswer::json(R"({"success":true})").heldBy(never), "GET");
    answer("/token/refresh", HttpAnswer::json(R"({"success":true})").heldBy(never));
    setTimeLimits(100, 100); // the token refresh fails silently too
    // Built again after setTimeLimits(), so that this holder works under the short limits from the
    // beginning.
    auth = std::make_unique<AuthHolder>();
    signIn(*auth);
    StartupGateTiming timing;
    timing.probeLimitMs = 100;
    runTask(screen(timing)->runStartupGate());
    EXPECT_EQ(navigator.routes, QStringList{"/categories"});
    // The refresh failed as well, and the user keeps the old token and still gets in.
    EXPECT_EQ(auth->state().user->token, QStringLiteral("old-token"));
}

TEST_F(StartupGate, AServiceThatNeverAnswersHoldsTheStartNoLongerThanItsLimits)
{
    // The service takes every connection and answers nothing, while a token refresh (a resume
    // at the same start) is already waiting on it: the probe's limit counts from its own start,
    // that wait included, and after it only the token refresh of a valid session may run.
    HttpGate never;
    answer("/me", HttpAnswer::json(R"({"success":true})").heldBy(never), "GET");
    answer("/token/refresh", HttpAnswer::json(R"({"success":true,"data":{"token":"renewed"}})").heldBy(never));
    // With the probe's 600 ms the start may take less than 1,600 ms. Counting the probe's limit
    // only after the pending refresh had ended could add up to another 1,000 ms and break the
    // bound.
    constexpr int kRequestLimitMs = 1'000;
    setTimeLimits(kRequestLimitMs, kRequestLimitMs);
    auth = std::make_unique<AuthHolder>();
    signIn(*auth);
    StartupGateTiming timing;
    timing.probeLimitMs = 600;

    QCoro::Task<void> resumed = auth->refreshSession(true);
    // Makes sure the refresh has reached the service before the clock starts; otherwise the gate
    // might not find it under way.
    ASSERT_TRUE(server.waitForRequests("/api/v1/token/refresh", 1));
    QElapsedTimer held;
    held.start();
    runTask(screen(timing)->runStartupGate());
    EXPECT_LT(held.elapsed(), timing.probeLimitMs + kRequestLimitMs);
    EXPECT_EQ(navigator.routes, QStringList{"/categories"});
    EXPECT_EQ(loadStoredUser()->token, QStringLiteral("old-token"));
    // Lets the earlier refresh run to its end while the holder it works on still exists.
    runTask(std::move(resumed));
}

TEST_F(StartupGate, AnEmptyCatalogueIsRefreshedBeforeGoingOn)
{
    answer("/me", HttpAnswer::json(R"({"success":true})"), "GET");
    catalogue.playlists = true;
    auto start = screen();
    QCoro::Task<void> gate = start->runStartupGate();
    // Checked before the event loop has turned: the gate must start the catalogue refresh in its
    // first stretch, before it waits for anything.
    EXPECT_TRUE(start->refreshing());
    EXPECT_EQ(catalogue.loads, 1);
    // The probe answers long before the refresh ends; the gate waits for the refresh.
    ASSERT_TRUE(server.waitForRequests("/api/v1/me", 1));
    // The condition is never true, so this just runs the event loop for 50 ms. A gate that didn't
    // wait for the refresh would have time to navigate and be caught below.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(navigator.routes, QStringList{"/init"});
    catalogue.finishRefresh();
    runTask(std::move(gate));
    EXPECT_EQ(navigator.routes, QStringList{"/categories"});
    // The catalogue was just refreshed, so a later refresh must not be scheduled on top.
    EXPECT_TRUE(catalogue.laterLoads.isEmpty());
}

TEST_F(StartupGate, AFullCatalogueIsRefreshedLaterInTheBackground)
{
    answer("/me", HttpAnswer::json(R"({"success":true})"), "GET");
    catalogue.playlists = true;
    catalogue.channels = true;
    auto start = screen();
    runTask(start->runStartupGate());
    EXPECT_FALSE(start->refreshing());
    EXPECT_EQ(catalogue.loads, 0);
    EXPECT_EQ(navigator.routes, QStringList{"/categories"});
    // One request with a delay of 3,000 ms, which comes from the default timing, as this test
    // passes none.
    EXPECT_EQ(catalogue.laterLoads, QList<int>{3000});
}

TEST_F(StartupGate, AScreenGoneDuringTheWaitsNeitherNavigatesNorSchedules)
{
    answer("/me", HttpAnswer::json(R"({"success":true})"), "GET");
    catalogue.playlists = true;
    auto start = screen();
    QCoro::Task<void> gate = start->runStartupGate();
    // The screen goes while its gate is suspended. After each wait the coroutine must find out
    // that the screen is gone before it uses it.
    start.reset();
    catalogue.finishRefresh();
    runTask(std::move(gate));
    EXPECT_EQ(navigator.routes, QStringList{"/init"});
    EXPECT_TRUE(catalogue.laterLoads.isEmpty());
    EXPECT_EQ(auth->state().user->token, QStringLiteral("renewed")); // the token refresh still ran
}

// A service that retires the old token when it hands out a new one refuses the token a request
// still carries: the probe and a refresh (on resume, at the same start) must not overlap.
class StartupGateWithRotation : public StartupGate {
protected:
    // Replaces the two routes after the base fixture has set its own. Both gates start closed, and
    // each test opens at once the one it doesn't study.
    void SetUp() override
    {
        StartupGate::SetUp();
        // The old token is retired when the request arrives, not when the held answer leaves. In
        // between, the client still has a token the service no longer accepts.
        server.routeBy("POST", "/api/v1/token/refresh", [this](const HttpRequestRecord &) {
            rotated = true;
            return HttpAnswer::json(R"({"success":true,"data":{"token":"renewed"}})").heldBy(refreshHeld);
        });
        server.routeBy("GET", "/api/v1/me", [this](const HttpRequestRecord &request) {
            // The token is judged on arrival, so holding the answer back doesn't change it: a
            // probe that came in before the renewal gets its 200 even if it is released
            // afterwards.
            const QByteArray valid = rotated ? "Bearer renewed" : "Bearer old-token";
            HttpAnswer reply = request.header("Authorization") == valid
                                   ? HttpAnswer::json(R"({"success":true})")
                                   : HttpAnswer::json(R"({"message":"Unauthenticated."})").withStatus(401);
            return reply.heldBy(probeHeld);
        });
    }

    bool rotated = false;
    HttpGate refreshHeld;
    HttpGate probeHeld;
};

TEST_F(StartupGateWithRotation, ARefreshUnderWayIsWaitedForBeforeTheProbe)
{
    probeHeld.release();
    QCoro::Task<void> resumed = auth->refreshSession(true);
    // From here the service has retired the old token while the client doesn't yet have the new
    // one.
    ASSERT_TRUE(pumpUntil([&] { return refreshHeld.waiting() == 1; }));
    auto start = screen();
    QCoro::Task<void> gate = start->runStartupGate();
    // Gives a probe that doesn't wait up to 300 ms to go out. It would carry the old token, get a
    // 401 and sign the user out, which the status check below would show.
    pumpUntil([&] { return !requests("/me").isEmpty(); }, 300);
    refreshHeld.release();
    runTask(std::move(gate));
    runTask(std::move(resumed));
    EXPECT_EQ(navigator.routes, QStringList{"/categories"});
    EXPECT_EQ(auth->state().status, AuthenticationStatus::authenticated);
    EXPECT_EQ(loadStoredUser()->token, QStringLiteral("renewed"));
}

TEST_F(StartupGateWithRotation, ARefreshAskedDuringTheProbeWaitsForIt)
{
    refreshHeld.release();
    auto start = screen();
    QCoro::Task<void> gate = start->runStartupGate();
    // The probe is now at the service with the old token, and its answer is held.
    ASSERT_TRUE(pumpUntil([&] { return probeHeld.waiting() == 1; }));
    QCoro::Task<void> resumed = auth->refreshSession(true);
    // The result is left unused: running the full 300 ms is the expected course, and the next line
    // checks that no refresh got through meanwhile.
    pumpUntil([&] { return rotated; }, 300);
    EXPECT_FALSE(rotated) << "the token was renewed while the probe carried the old one";
    // Only once the probe is answered may the waiting refresh go out; both tasks are then run to
    // their end before the stored token is checked.
    probeHeld.release();
    runTask(std::move(gate));
    runTask(std::move(resumed));
    EXPECT_EQ(navigator.routes, QStringList{"/categories"});
    EXPECT_EQ(auth->state().status, AuthenticationStatus::authenticated);
    EXPECT_EQ(loadStoredUser()->token, QStringLiteral("renewed"));
}

} // namespace
} // namespace telvora::test

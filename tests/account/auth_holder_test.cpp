/*
 * Checks that a session stays consistent in three places: the state AuthHolder publishes, the
 * secure store's cache and the entries written to the backend. The first tests change or restore
 * the status; the later ones refresh the token against prepared server answers. runTask drives a
 * coroutine to its end. Where timing matters, a test keeps the task, holds the answer behind an
 * HttpGate, changes something meanwhile, then releases the gate and runs the task.
 */
#include "account/auth_holder.h"

#include "account_fixture.h"

#include <QJsonObject>

namespace telvora::test {
namespace {

using Entries = QMap<QString, QString>;
using AuthSession = AccountTest;

// Durations are in microseconds, the unit of the test clock. A day is 86,400,000,000, which does
// not fit in 32 bits.
constexpr qint64 kMinute = 60'000'000;
constexpr qint64 kDay = 24 * 60 * kMinute;

// Reads the token out of the backend's entries, so a test can tell what was persisted from what
// only the cache holds. No user entry gives nullopt.
std::optional<QString> storedToken(const QMap<QString, QString> &entries)
{
    if (!entries.contains(QStringLiteral("user")))
        return std::nullopt;
    return AccountUser::fromJson(QJsonDocument::fromJson(entries.value(QStringLiteral("user")).toUtf8()).object()).token;
}

TEST_F(AuthSession, SetStatusPublishesFirstThenWritesInItsOrder)
{
    AuthHolder holder;
    EXPECT_EQ(holder.state(), AuthState{});
    // What the store held when each state was published.
    QList<bool> userCachedWhenPublished;
    // Runs inside each publication, so it shows whether the user entry was in the cache at that
    // moment.
    QObject::connect(&holder, &HolderBase::changed,
                     [&] { userCachedWhenPublished.append(secureStoreCache().contains(kStoredUserKey)); });

    const QString userText = QString::fromUtf8(user().toJsonText());
    runTask(holder.setStatus(AuthenticationStatus::authenticated, user()));
    EXPECT_EQ(holder.state().status, AuthenticationStatus::authenticated);
    EXPECT_EQ(holder.state().user, user());
    // Each element is the store's full content after one write. The user goes in before the
    // status, so a stop between the two leaves a user without "signedIn", which restores as signed
    // out.
    EXPECT_EQ(backend->written, (QList<Entries>{{{"user", userText}}, {{"user", userText}, {"log_in_status", "signedIn"}}}));

    backend->written.clear();
    runTask(holder.setStatus(AuthenticationStatus::unauthenticated, user()));
    EXPECT_EQ(holder.state(), (AuthState{AuthenticationStatus::unauthenticated, std::nullopt}));
    // Signing out reverses the order: the status changes first and the user is deleted second, so
    // a stop in between still restores as signed out. The user passed to this call is ignored.
    EXPECT_EQ(backend->written,
              (QList<Entries>{{{"user", userText}, {"log_in_status", "signedOut"}}, {{"log_in_status", "signedOut"}}}));
    // False for signing in, since the user was not cached yet; true for signing out, since it was
    // not deleted yet.
    EXPECT_EQ(userCachedWhenPublished, (QList<bool>{false, true}));

    // Twice in a row: both keys written again, the absent user deleted without error.
    backend->written.clear();
    runTask(holder.setStatus(AuthenticationStatus::unauthenticated));
    EXPECT_EQ(backend->written.size(), 2);
    EXPECT_EQ(backend->stored(), (Entries{{"log_in_status", "signedOut"}}));

    backend->written.clear();
    // The unknown status is published but never reaches the backend, so the stored status stays as
    // it was.
    runTask(holder.setStatus(AuthenticationStatus::unknown));
    EXPECT_EQ(holder.state().status, AuthenticationStatus::unknown);
    EXPECT_TRUE(backend->written.isEmpty());

    // Being authenticated requires a user. The refused call must leave the earlier state in place.
    EXPECT_THROW(runTask(holder.setStatus(AuthenticationStatus::authenticated)), ArgumentError);
    EXPECT_EQ(holder.state().status, AuthenticationStatus::unknown);
}

TEST_F(AuthSession, WritesBeforeTheStoreIsOpenReachOnlyTheCache)
{
    closeSecureStoreForTests();
    AuthHolder holder;
    runTask(holder.setStatus(AuthenticationStatus::authenticated, user()));
    // Both entries are readable through the cache although the backend has received no write.
    EXPECT_EQ(secureStoreCache().get(kLogInStatusKey), QStringLiteral("signedIn"));
    EXPECT_EQ(loadStoredUser(), user());
    EXPECT_TRUE(backend->written.isEmpty());
}

TEST_F(AuthSession, RestoresTheFirstStatusFromTheStore)
{
    struct Case {
        const char *name;
        std::optional<QString> status;
        bool userStored;
        AuthenticationStatus expected;
        QString route;
    };
    // Only the exact text "signedIn" together with a stored user restores a session; "SignedIn"
    // differs by one capital and counts as signed out.
    const Case cases[] = {
        {"signed in with a user", QStringLiteral("signedIn"), true, AuthenticationStatus::authenticated, "/init"},
        {"signed in without a user", QStringLiteral("signedIn"), false, AuthenticationStatus::unauthenticated, "/sign-in"},
        {"a user without a status", std::nullopt, true, AuthenticationStatus::unauthenticated, "/sign-in"},
        {"an unknown status", QStringLiteral("SignedIn"), true, AuthenticationStatus::unauthenticated, "/sign-in"},
        {"signed out", QStringLiteral("signedOut"), true, AuthenticationStatus::unauthenticated, "/sign-in"},
    };
    for (const Case &c : cases) {
        // The cases share one cache, so the entries of the previous case must go first.
        secureStoreCache().clear();
        if (c.status)
            secureStoreCache().set(kLogInStatusKey, *c.status);
        if (c.userStored)
            secureStoreCache().set(kStoredUserKey, QString::fromUtf8(user().toJsonText()));

        // The first route is worked out from the store alone, before a holder exists, and must
        // agree with the status restored below.
        EXPECT_EQ(initialRouteName(), c.route) << c.name;
        AuthHolder holder;
        QCoro::Task<void> restoring = restoreAuth(holder);
        EXPECT_EQ(holder.state().status, c.expected) << c.name; // published before any write
        runTask(std::move(restoring));
        const bool signedIn = c.expected == AuthenticationStatus::authenticated;
        // Restoring also tidies the store: a missing or unknown status becomes "signedOut", and a
        // user left beside it is removed.
        EXPECT_EQ(backend->stored().value(kLogInStatusKey), signedIn ? "signedIn" : "signedOut") << c.name;
        EXPECT_EQ(backend->stored().contains(kStoredUserKey), signedIn) << c.name;
    }
}

TEST_F(AuthSession, ThrottledRefreshRunsOnceADay)
{
    answer("/token/refresh", HttpAnswer::json(R"({"success":true,"data":{"token":"new"}})"));
    struct Case {
        const char *name;
        std::optional<qint64> sinceLast; // none: no refresh yet in this run
        bool throttled;
        bool calls;
    };
    // The throttle's limit is inclusive: one microsecond less than a day sends nothing, exactly a
    // day sends a request. Without the throttle, a minute is enough.
    const Case cases[] = {
        {"first of the run", std::nullopt, true, true},
        {"23:59 later", kDay - kMinute, true, false},
        {"just short of a day", kDay - 1, true, false},
        {"exactly a day later", kDay, true, true},
        {"unthrottled, a minute later", kMinute, false, true},
    };
    for (const Case &c : cases) {
        // The time of the last refresh lives in the holder, so a new one starts each case with
        // none.
        AuthHolder holder;
        signIn(holder);
        if (c.sinceLast) {
            // This refresh sets the time that the throttle counts from; the clock then moves on by
            // the case's interval.
            runTask(holder.refreshSession());
            clock.advanceMicros(*c.sinceLast);
        }
        // Earlier cases and the preparing refresh have already sent requests, so only the
        // difference counts.
        const qsizetype before = requests("/token/refresh").size();
        runTask(holder.refreshSession(c.throttled));
        EXPECT_EQ(requests("/token/refresh").size() - before, c.calls ? 1 : 0) << c.name;
        if (c.calls) {
            EXPECT_EQ(holder.lastTokenRefreshMicros(), clock.nowMicros()) << c.name;
        }
    }
}

TEST_F(AuthSession, RefreshStoresOnlyATextTokenForTheSameUser)
{
    struct Case {
        const char *name;
        HttpAnswer reply;
        bool applied;
    };
    // A reply is applied only if data is an object whose token is text; the failing replies must
    // neither throw nor end the session.
    const Case cases[] = {
        {"a text token", HttpAnswer::json(R"({"success":true,"data":{"token":"new"}})"), true},
        {"a number", HttpAnswer::json(R"({"success":true,"data":{"token":42}})"), false},
        {"no token", HttpAnswer::json(R"({"success":true,"data":{}})"), false},
        {"data is a list", HttpAnswer::json(R"({"success":true,"data":["new"]})"), false},
        // Only the token decides, whatever success says.
        {"success false with a token", HttpAnswer::json(R"({"success":false,"data":{"token":"new"}})"), true},
        {"only a message", HttpAnswer::json(R"({"message":"Refreshed."})"), false},
        {"401", HttpAnswer::json(R"({"message":"Unauthenticated."})").withStatus(401), false},
        {"cut off", HttpAnswer::json(R"({"success":true,"data":{"token":"new"}})").abortAfter(5), false},
    };
    for (const Case &c : cases) {
        answer("/token/refresh", c.reply);
        AuthHolder holder;
        signIn(holder);
        // Throttling does not hold this call back, because the new holder has not refreshed yet.
        runTask(holder.refreshSession(true));
        const QString expected = c.applied ? QStringLiteral("new") : QStringLiteral("old-token");
        EXPECT_EQ(holder.state().status, AuthenticationStatus::authenticated) << c.name;
        EXPECT_EQ(holder.state().user->token, expected) << c.name;
        EXPECT_EQ(loadStoredUser()->token, expected) << c.name;
        // State, cache and backend must agree, whether the token was replaced or kept.
        EXPECT_EQ(storedToken(backend->stored()), expected) << c.name;
        // A reply that is not applied leaves no refresh time.
        EXPECT_EQ(holder.lastTokenRefreshMicros().has_value(), c.applied) << c.name;
        EXPECT_EQ(requests("/token/refresh").last().header("Authorization"), QByteArray("Bearer old-token")) << c.name;
    }
}

TEST_F(AuthSession, RefreshSendsNothingWithoutASignedInUser)
{
    answer("/token/refresh", HttpAnswer::json(R"({"success":true,"data":{"token":"new"}})"));
    AuthHolder holder;
    // Three ways to have no user: a holder never given a status, one that is signed out, and the
    // same one through refreshAccount.
    runTask(holder.refreshSession());
    runTask(holder.setStatus(AuthenticationStatus::unauthenticated));
    runTask(holder.refreshSession());
    runTask(refreshAccount(holder));
    EXPECT_TRUE(requests("/token/refresh").isEmpty());
}

TEST_F(AuthSession, AnAnswerAfterSignOutIsDropped)
{
    HttpGate gate;
    answer("/token/refresh", HttpAnswer::json(R"({"success":true,"data":{"token":"new"}})").heldBy(gate));
    AuthHolder holder;
    signIn(holder);
    QCoro::Task<void> refreshing = holder.refreshSession();
    // The request must be on its way before the sign-out, or the refresh might send nothing and
    // the late answer would go untested.
    ASSERT_TRUE(server.waitForRequests(1));
    runTask(holder.setStatus(AuthenticationStatus::unauthenticated));
    gate.release();
    runTask(std::move(refreshing));
    EXPECT_EQ(holder.state().status, AuthenticationStatus::unauthenticated);
    // Storing the late token would bring the deleted user entry back.
    EXPECT_EQ(backend->stored(), (Entries{{"log_in_status", "signedOut"}}));
    EXPECT_FALSE(holder.lastTokenRefreshMicros());
}

TEST_F(AuthSession, ConcurrentRefreshesShareOneRequest)
{
    HttpGate gate;
    // The answers are served in turn, so a second request would store "second"; finding "first"
    // shows that both callers shared one.
    answer("/token/refresh", QList<HttpAnswer>{HttpAnswer::json(R"({"success":true,"data":{"token":"first"}})").heldBy(gate),
                                               HttpAnswer::json(R"({"success":true,"data":{"token":"second"}})")});
    AuthHolder holder;
    signIn(holder);
    // A timer tick and a resume meet.
    QCoro::Task<void> tick = refreshAccount(holder);
    QCoro::Task<void> resume = holder.refreshSession(false);
    ASSERT_TRUE(server.waitForRequests(1));
    gate.release();
    runTask(std::move(resume));
    runTask(std::move(tick));
    EXPECT_EQ(requests("/token/refresh").size(), 1);
    EXPECT_EQ(loadStoredUser()->token, QStringLiteral("first"));

    // A refresh for another user waits for the one under way, then asks for its own.
    HttpGate second;
    answer("/token/refresh", QList<HttpAnswer>{HttpAnswer::json(R"({"success":true,"data":{"token":"stale"}})").heldBy(second),
                                               HttpAnswer::json(R"({"success":true,"data":{"token":"mine"}})")});
    QCoro::Task<void> forOld = holder.refreshSession();
    // The count runs over the whole test: one request from the first round plus this one.
    ASSERT_TRUE(server.waitForRequests(2));
    // The user changes while the old request is held, so its "stale" token belongs to nobody
    // signed in and must be dropped.
    runTask(holder.setStatus(AuthenticationStatus::authenticated, user(8, QStringLiteral("b-token"))));
    QCoro::Task<void> forNew = holder.refreshSession();
    second.release();
    runTask(std::move(forNew));
    runTask(std::move(forOld));
    // One shared request, one for the old user and one for the new.
    EXPECT_EQ(requests("/token/refresh").size(), 3);
    EXPECT_EQ(requests("/token/refresh").last().header("Authorization"), QByteArray("Bearer b-token"));
    EXPECT_EQ(holder.state().user->id, 8);
    EXPECT_EQ(loadStoredUser()->token, QStringLiteral("mine"));
}

} // namespace
} // namespace telvora::test

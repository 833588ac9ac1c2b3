/*
 * Keeps the sign-in state and its stored copy in step, and renews the bearer token without
 * overlapping requests that must not meet a renewal. setStatus() publishes first and persists
 * afterwards. Refreshes and withoutRefresh() requests exclude each other through m_refresh and
 * m_held: a refresh waits while any request holds, and a new hold waits for the refresh under way.
 * The waiting coroutines keep only a QPointer to the holder, since it may be destroyed meanwhile.
 */
#include "account/auth_holder.h"

#include "account/account_log.h"
#include "account/stored_user.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/secure_store.h"

#include <QFutureWatcher>
#include <QJsonObject>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace telvora {

namespace {

// The order covers a change that stops half-way. Sign-out writes signedOut before deleting the
// user; sign-in stores the user before writing signedIn. restoreAuth() wants both, so a half-done
// sign-in or sign-out reads as signed out.
QCoro::Task<void> persistStatus(AuthenticationStatus status, std::optional<AccountUser> user)
{
    switch (status) {
    case AuthenticationStatus::unauthenticated: {
        QCoro::Task<void> signedOut = AuthHolder::saveLogInStatus(LogInStatus::signedOut);
        co_await signedOut;
        QCoro::Task<void> deleted = AuthHolder::deleteStoredUser();
        co_await deleted;
        break;
    }
    case AuthenticationStatus::authenticated: {
        // Needs a user: setStatus() has already refused an authenticated status without one.
        QCoro::Task<void> saved = AuthHolder::saveUser(std::move(*user));
        co_await saved;
        QCoro::Task<void> signedIn = AuthHolder::saveLogInStatus(LogInStatus::signedIn);
        co_await signedIn;
        break;
    }
    case AuthenticationStatus::unknown:
        break;
    }
}

// Whether `future` ends before `deadline` passes.
QCoro::Task<bool> futureEndsBefore(QFuture<void> future, QDeadlineTimer deadline)
{
    if (future.isFinished())
        co_return true;
    // remainingTime() is -1 for a deadline that never expires, so without this branch the check
    // below would read forever as no time left.
    if (deadline.isForever()) {
        co_await future;
        co_return true;
    }
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        co_return false;
    QFutureWatcher<void> watcher;
    watcher.setFuture(future);
    auto finished = qCoro(&watcher, &QFutureWatcher<void>::finished, std::chrono::milliseconds(left));
    co_await finished;
    // The wait ends on the signal or the timeout, so the future itself is asked. With 200 ms left,
    // an end after 50 ms gives true and none within 200 ms gives false.
    co_return future.isFinished();
}

// A malformed answer gives nothing instead of throwing; refresh() then keeps the old token.
std::optional<QString> tokenOf(const ApiEnvelope &envelope)
{
    if (!envelope.data.isObject())
        return std::nullopt;
    const QJsonValue token = envelope.data.toObject().value(QStringLiteral("token"));
    return token.isString() ? std::optional<QString>(token.toString()) : std::nullopt;
}

} // namespace

// These names are the stored format: after a change of spelling, an old value would no longer be
// recognised and restoreAuth() would sign the user out.
QString logInStatusName(LogInStatus status)
{
    return status == LogInStatus::signedIn ? QStringLiteral("signedIn") : QStringLiteral("signedOut");
}

std::optional<LogInStatus> logInStatusFromName(const QString &name)
{
    if (name == QLatin1String("signedIn"))
        return LogInStatus::signedIn;
    if (name == QLatin1String("signedOut"))
        return LogInStatus::signedOut;
    return std::nullopt;
}

AuthHolder::AuthHolder(QObject *parent) : StateHolder(AuthState{}, parent) {}

AuthHolder::~AuthHolder() = default;

// Not a coroutine itself, so a missing user throws straight to the caller.
QCoro::Task<void> AuthHolder::setStatus(AuthenticationStatus status, std::optional<AccountUser> user)
{
    if (status == AuthenticationStatus::authenticated && !user)
        throw ArgumentError(QStringLiteral("A signed-in state needs its user."));
    // The state carries a user only while authenticated.
    if (status != AuthenticationStatus::authenticated)
        user.reset();
    publish(AuthState{status, user});
    return persistStatus(status, std::move(user));
}

QCoro::Task<void> AuthHolder::saveUser(AccountUser user)
{
    const QString text = QString::fromUtf8(user.toJsonText());
    // The cache is set before the first wait, so its readers see the new user while the store is
    // still writing.
    secureStoreCache().set(kStoredUserKey, text);
    QCoro::Task<bool> written = secureStoreWrite(kStoredUserKey, text);
    co_await written;
}

QCoro::Task<void> AuthHolder::saveLogInStatus(LogInStatus value)
{
    const QString name = logInStatusName(value);
    secureStoreCache().set(kLogInStatusKey, name);
    QCoro::Task<bool> written = secureStoreWrite(kLogInStatusKey, name);
    co_await written;
}

QCoro::Task<void> AuthHolder::deleteStoredUser()
{
    secureStoreCache().remove(kStoredUserKey);
    QCoro::Task<bool> deleted = secureStoreDelete(kStoredUserKey);
    co_await deleted;
}

QCoro::Task<void> AuthHolder::refreshSession(bool throttled)
{
    return refresh(QPointer<AuthHolder>(this), throttled);
}

QCoro::Task<void> AuthHolder::refresh(QPointer<AuthHolder> self, bool throttled)
{
    // One refresh at a time: a caller for the same user joins the one under way (its answer is
    // the newest token); a caller for another user waits for it to end, then runs its own.
    while (true) {
        // Checked anew in each round, because during the waits below the user may change or the
        // holder may go.
        if (!self || self->state().status != AuthenticationStatus::authenticated || !self->state().user)
            co_return;
        // A count above zero comes with an m_heldDone, which hold() makes for the first request.
        if (self->m_held > 0) {
            QFuture<void> released = self->m_heldDone->future();
            co_await released;
            continue;
        }
        if (!self->m_refresh)
            break;
        // Copied, since m_refresh is emptied as the flight ends; the user is compared before the
        // wait, while the state is the caller's.
        const RefreshFlight flight = *self->m_refresh;
        const bool sameUser = flight.userId == self->state().user->id;
        QFuture<void> done = flight.done;
        co_await done;
        if (sameUser)
            co_return;
    }

    const AccountUser startedFor = *self->state().user;
    if (throttled && self->m_lastTokenRefresh
        && appClock().nowMicros() - *self->m_lastTokenRefresh < kTokenRefreshIntervalMicros) {
        co_return;
    }

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // No wait lies between finding m_refresh empty and filling it, so two callers on the holder's
    // thread cannot both start a request.
    self->m_refresh = RefreshFlight{startedFor.id, promise->future()};
    // Ends the flight however this coroutine ends, also when its frame is destroyed.
    struct EndFlight {
        std::shared_ptr<QPromise<void>> promise;
        QPointer<AuthHolder> holder;
        ~EndFlight()
        {
            // Emptied before finish(): a waiter in hold() that still found it set would go round
            // its loop on a flight already ended.
            if (holder)
                holder->m_refresh.reset();
            promise->finish();
        }
    } endFlight{promise, self};

    std::optional<QString> token;
    try {
        QCoro::Task<ApiEnvelope> request = self->m_service.refreshToken();
        const ApiEnvelope envelope = co_await request;
        token = tokenOf(envelope);
    } catch (...) {
        // Every failure keeps the old token; the next tick tries again.
        qCDebug(lcAccount, "the token refresh failed; the old token stays");
        co_return;
    }
    // The user may have signed out or changed while the request was under way.
    if (!self || !token || !self->state().user || self->state().user->id != startedFor.id)
        co_return;

    // Set only once a token has arrived, so a failed attempt does not throttle the next one.
    self->m_lastTokenRefresh = appClock().nowMicros();
    try {
        // Copies the current user, not startedFor, so other fields changed during the request
        // survive. The flight lasts until the store is done, so joined callers return after that.
        QCoro::Task<void> stored = self->setStatus(AuthenticationStatus::authenticated, self->state().user->copyWith(token));
        co_await stored;
    } catch (...) {
        qCWarning(lcAccount, "the refreshed token could not be stored");
    }
}

QCoro::Task<bool> AuthHolder::withoutRefresh(std::function<QCoro::Task<void>()> request, QDeadlineTimer waitUntil)
{
    return hold(QPointer<AuthHolder>(this), std::move(request), waitUntil);
}

QCoro::Task<bool> AuthHolder::hold(QPointer<AuthHolder> self, std::function<QCoro::Task<void>()> request,
                                   QDeadlineTimer waitUntil)
{
    // A loop, because another waiter may start a new refresh before this one continues. A false
    // result means the request was never started.
    while (self && self->m_refresh) {
        QCoro::Task<bool> ended = futureEndsBefore(self->m_refresh->done, waitUntil);
        if (!co_await ended)
            co_return false;
    }
    // Releases the refreshes however this coroutine ends, also when its frame is destroyed.
    struct Release {
        QPointer<AuthHolder> holder;
        std::shared_ptr<QPromise<void>> done;
        ~Release()
        {
            if (holder && --holder->m_held == 0)
                holder->m_heldDone.reset();
            // An empty m_heldDone means the last hold was just released. With the holder gone
            // there is no count to ask, so waiters are let go at once.
            if (done && (!holder || !holder->m_heldDone))
                done->finish();
        }
    };
    std::optional<Release> release;
    // Without a holder there is nothing to hold, but the request still runs.
    if (self) {
        // Holds may overlap and share one promise: the count goes 0, 1, 2, and only the step from
        // 1 back to 0 lets refreshes go on.
        if (self->m_held++ == 0) {
            self->m_heldDone = std::make_shared<QPromise<void>>();
            self->m_heldDone->start();
        }
        // Built in place: a temporary Release would run its destructor and lower the count once
        // too often.
        release.emplace(self, self->m_heldDone);
    }
    QCoro::Task<void> running = request();
    co_await running;
    co_return true;
}

// Anything short of a signedIn mark with a readable user takes the unauthenticated path, which
// also deletes a leftover stored user.
QCoro::Task<void> restoreAuth(AuthHolder &holder)
{
    const std::optional<AccountUser> user = loadStoredUser();
    const std::optional<QString> statusText = secureStoreCache().get(kLogInStatusKey);
    const LogInStatus status = logInStatusFromName(statusText.value_or(QString())).value_or(LogInStatus::signedOut);
    if (status == LogInStatus::signedIn && user)
        return holder.setStatus(AuthenticationStatus::authenticated, user);
    return holder.setStatus(AuthenticationStatus::unauthenticated);
}

QString initialRouteName()
{
    // An absent value compares unequal, so a first start leads to the sign-in page.
    const bool signedIn = secureStoreCache().get(kLogInStatusKey) == logInStatusName(LogInStatus::signedIn);
    return signedIn && loadStoredUser() ? QStringLiteral("/init") : QStringLiteral("/sign-in");
}

QCoro::Task<void> refreshAccount(AuthHolder &holder)
{
    // Does nothing unless authenticated.
    return holder.refreshSession(true);
}

void endSession(AuthHolder *holder)
{
    // The client takes the bearer token when the request starts, before the sign-out deletes it.
    auto service = std::make_shared<AccountService>();
    // Started and left to run, so signing out does not wait for the network. The service is a
    // parameter, not a capture: parameters live in the coroutine's frame, while captures would go
    // with the temporary lambda.
    [](std::shared_ptr<AccountService> service) -> QCoro::Task<void> {
        try {
            QCoro::Task<void> leaving = service->logout();
            co_await leaving;
        } catch (...) {
            qCDebug(lcAccount, "the sign-out request failed; signed out locally");
        }
    }(service);
    if (holder)
        holder->setStatus(AuthenticationStatus::unauthenticated);
}

} // namespace telvora

#pragma once
// The signed-in session: AuthHolder publishes AuthState records that the root follows to choose
// between the signed-in screens and the sign-in screen, keeps the user record and the sign-in
// status in the secure store, and refreshes the bearer token at most once a day.

#include "account/account_api_client.h"
#include "account/account_records.h"
#include "base/state_holder.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QPromise>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace telvora {

enum class AuthenticationStatus { unknown, authenticated, unauthenticated };

// Stored by name under the secure key "log_in_status".
enum class LogInStatus { signedIn, signedOut };
QString logInStatusName(LogInStatus status);
std::optional<LogInStatus> logInStatusFromName(const QString &name);

struct AuthState {
    AuthenticationStatus status = AuthenticationStatus::unknown;
    std::optional<AccountUser> user; // present when and only when authenticated

    bool operator==(const AuthState &) const = default;
};

class AuthHolder : public StateHolder<AuthState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root state")
    // The AuthenticationStatus index: 0 unknown, 1 authenticated, 2 unauthenticated.
    Q_PROPERTY(int status READ statusIndex NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY changed)

public:
    // A throttled refresh runs only when the last successful one is at least this old.
    static constexpr qint64 kTokenRefreshIntervalMicros = 86'400'000'000;

    explicit AuthHolder(QObject *parent = nullptr);
    ~AuthHolder() override;

    AccountService &accountService() { return m_service; }

    // Publishes the state at once, then stores it, each write waited for: signed out, then the
    // user deleted; or the user, then signed in. `authenticated` without a user throws
    // ArgumentError before anything changes.
    QCoro::Task<void> setStatus(AuthenticationStatus status, std::optional<AccountUser> user = std::nullopt);

    // Asks the service for a new token and stores it when it comes for the same user. Throttled,
    // it runs only once a day. A call while a refresh is under way for the same user joins it.
    // Never fails.
    QCoro::Task<void> refreshSession(bool throttled = false);

    // Runs `request` (one that carries the stored token) with no token refresh under way: it
    // waits for a refresh that runs, and a refresh asked meanwhile waits for it to end. A service
    // that retires the old token when it hands out a new one would otherwise refuse it. A
    // refresh still under way at `waitUntil` is waited for no longer: the request does not run
    // and false is returned.
    QCoro::Task<bool> withoutRefresh(std::function<QCoro::Task<void>()> request,
                                     QDeadlineTimer waitUntil = QDeadlineTimer(QDeadlineTimer::Forever));

    // Local wall-clock time (appClock) of the last successful refresh of this run.
    std::optional<qint64> lastTokenRefreshMicros() const { return m_lastTokenRefresh; }

    // The store writers: the cache first, then the secure store, waited for; they never fail.
    static QCoro::Task<void> saveUser(AccountUser user);
    static QCoro::Task<void> saveLogInStatus(LogInStatus value);
    static QCoro::Task<void> deleteStoredUser();

    int statusIndex() const { return static_cast<int>(state().status); }
    QString userName() const { return state().user ? state().user->name : QString(); }
    QString userEmail() const { return state().user ? state().user->email : QString(); }

private:
    struct RefreshFlight {
        qint64 userId = 0;
        QFuture<void> done;
    };

    static QCoro::Task<void> refresh(QPointer<AuthHolder> self, bool throttled);
    static QCoro::Task<bool> hold(QPointer<AuthHolder> self, std::function<QCoro::Task<void>()> request,
                                  QDeadlineTimer waitUntil);

    AccountService m_service;
    std::optional<qint64> m_lastTokenRefresh;
    std::optional<RefreshFlight> m_refresh;
    // The requests run by withoutRefresh now; a refresh waits until `m_heldDone` ends.
    int m_held = 0;
    std::shared_ptr<QPromise<void>> m_heldDone;
};

// The first status at start-up, from the stored values: authenticated when the stored status is
// "signedIn" and a user is stored, else unauthenticated (which deletes any stored user). The
// state is published before this returns; the writes are not worth waiting for.
QCoro::Task<void> restoreAuth(AuthHolder &holder);

// The first route by the same rule: "/init" or "/sign-in".
QString initialRouteName();

// On resume and every 300 seconds in the foreground: a throttled refresh when authenticated.
QCoro::Task<void> refreshAccount(AuthHolder &holder);

// A sign-out of the user's own asking: the service is told the session ends (logout with the
// session's token, not waited for, its failure ignored), then the user is signed out here, at
// once, also without a connection.
void endSession(AuthHolder *holder);

} // namespace telvora

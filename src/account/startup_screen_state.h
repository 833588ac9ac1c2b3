#pragma once
// The start screen's state and its gate: for the stored session it decides whether the user
// goes on to the live categories, must change the password first, or is sent back to sign in;
// and it refreshes the playlists while it checks when the catalogue has no channels yet.

#include "account/auth_holder.h"
#include "shell/navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace telvora {

enum class SessionCheck { valid, invalid, passwordChangeRequired };

// The read-only "current user" call of the service that serves as the probe.
inline const QString kSessionProbePath = QStringLiteral("/me");
inline constexpr int kSessionProbeLimitMs = 10'000;

// One authenticated request, limited to `limitMs` in all: 2xx valid; 401 invalid; 403 whose
// data.reason is "password_change_required" passwordChangeRequired; anything else (no answer,
// time-out, other statuses) valid, so an offline start keeps the stored session. Never fails.
QCoro::Task<SessionCheck> probeSession(int limitMs = kSessionProbeLimitMs);

// The navigation the account flows need; NavigatorAccountNavigator is the shell's navigator.
class AccountNavigator {
public:
    virtual ~AccountNavigator() = default;
    // Replaces the current route by the named one.
    virtual void replaceCurrentRoute(const QString &routeName) = 0;
    // Pushes the change-password page in forced mode and removes every route below it.
    virtual void pushForcedPasswordChangeAlone() = 0;
};

// The shell's navigator for the account flows; does nothing once the navigator is gone.
class NavigatorAccountNavigator final : public AccountNavigator {
public:
    explicit NavigatorAccountNavigator(Navigator *navigator);
    void replaceCurrentRoute(const QString &routeName) override;
    void pushForcedPasswordChangeAlone() override;

private:
    QPointer<Navigator> m_navigator;
};

// The forced change-password page as the only route, so no back navigation leaves it.
void openForcedPasswordChange(AccountNavigator &navigator);

// What the gate reads of the channels holder; the root gives the start screen one.
class StartupCatalogue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the root state")
public:
    using QObject::QObject;
    virtual bool hasPlaylists() const = 0;
    virtual bool hasChannels() const = 0;
    // Refreshes every stored playlist; shared with other callers while it runs; never fails.
    virtual QCoro::Task<void> ensureLoaded() = 0;
    // Starts ensureLoaded after the delay on a timer of the holder (the start screen is gone by
    // then), not waited for.
    virtual void ensureLoadedLater(int delayMs) = 0;
};

struct StartupGateTiming {
    int probeLimitMs = kSessionProbeLimitMs;
    // After a valid start with channels in place, the playlists are refreshed this much later.
    int delayedRefreshMs = 3'000;
};

// The state of the start screen (route "/init"): its one flag and its gate. The page creates it
// and gives it the holder, the catalogue and the navigator, which belong to the root and
// outlive the screen.
class StartupScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The second phase ("Refreshing your content…"); only ever goes from false to true.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(telvora::AuthHolder *auth READ auth WRITE setAuth NOTIFY inputsChanged)
    Q_PROPERTY(telvora::StartupCatalogue *catalogue READ catalogue WRITE setCatalogue NOTIFY inputsChanged)
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)

public:
    explicit StartupScreenState(QObject *parent = nullptr);
    StartupScreenState(AuthHolder &auth, StartupCatalogue &catalogue, AccountNavigator &navigator,
                       StartupGateTiming timing = {}, QObject *parent = nullptr);

    bool refreshing() const { return m_refreshing; }
    AuthHolder *auth() const { return m_auth; }
    void setAuth(AuthHolder *auth);
    StartupCatalogue *catalogue() const { return m_catalogue; }
    void setCatalogue(StartupCatalogue *catalogue);
    Navigator *navigator() const { return m_shellNavigator; }
    void setNavigator(Navigator *navigator);

    // Runs the gate once; the screen calls it after its first frame without waiting. When the
    // screen is gone after the waits, a valid session neither navigates nor schedules anything.
    QCoro::Task<void> runStartupGate();
    Q_INVOKABLE void start();
    // Starts the gate once the window has drawn its next frame (at once without a window), so
    // the screen is always seen before the gate can navigate away. Only the first call counts.
    Q_INVOKABLE void startAfterFrame(QQuickWindow *window);

signals:
    void refreshingChanged();
    void inputsChanged();

private:
    static QCoro::Task<void> gate(QPointer<StartupScreenState> screen, QPointer<AuthHolder> auth,
                                  QPointer<StartupCatalogue> catalogue, std::shared_ptr<AccountNavigator> navigator,
                                  StartupGateTiming timing);
    void setRefreshing();

    QPointer<AuthHolder> m_auth;
    QPointer<StartupCatalogue> m_catalogue;
    QPointer<Navigator> m_shellNavigator;
    // Shared with a running gate, which may outlive the screen.
    std::shared_ptr<AccountNavigator> m_navigator;
    StartupGateTiming m_timing;
    bool m_refreshing = false;
    bool m_startRequested = false;
};

} // namespace telvora

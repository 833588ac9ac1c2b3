#include "account/startup_screen_state.h"

#include "account/account_api_client.h"
#include "account/account_log.h"
#include "shell/navigation/app_routes.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace telvora {

namespace {

bool requiresPasswordChange(const QByteArray &body)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue data = object.value(QStringLiteral("data"));
    return data.isObject()
           && data.toObject().value(QStringLiteral("reason")) == QJsonValue(QStringLiteral("password_change_required"));
}

QCoro::Task<void> probeInto(SessionCheck *check, QDeadlineTimer deadline)
{
    // What is left of the limit once a refresh under way has ended.
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        co_return;
    auto probe = probeSession(int(left));
    *check = co_await probe;
}

// The probe carries the stored token: a refresh (on resume, at the same start) must not retire
// it on the way. The limit counts from here, waiting for that refresh included: a refresh that
// outlasts it leaves the probe without an answer, which keeps the session.
QCoro::Task<SessionCheck> probeClearOfRefresh(QPointer<AuthHolder> auth, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    auto check = std::make_shared<SessionCheck>(SessionCheck::valid);
    QCoro::Task<bool> held =
        auth->withoutRefresh([check, deadline] { return probeInto(check.get(), deadline); }, deadline);
    co_await held;
    co_return *check;
}

} // namespace

QCoro::Task<SessionCheck> probeSession(int limitMs)
{
    ApiClientBase client;
    int status = 0;
    QByteArray body;
    try {
        QCoro::Task<HttpResponse> probe = client.send("GET", kSessionProbePath, std::nullopt, limitMs);
        co_await probe;
    } catch (const HttpStatusError &e) {
        status = e.status();
        body = e.body();
        qCDebug(lcAccount, "the session probe answered HTTP %d", status);
    } catch (...) {
        // No answer keeps the session: the start must not hang on the service.
        qCDebug(lcAccount, "the session probe got no answer; the session counts as valid");
    }
    if (status == 401)
        co_return SessionCheck::invalid;
    if (status == 403 && requiresPasswordChange(body))
        co_return SessionCheck::passwordChangeRequired;
    co_return SessionCheck::valid;
}

NavigatorAccountNavigator::NavigatorAccountNavigator(Navigator *navigator) : m_navigator(navigator) {}

void NavigatorAccountNavigator::replaceCurrentRoute(const QString &routeName)
{
    if (m_navigator)
        m_navigator->pushReplacementNamed(routeName);
}

void NavigatorAccountNavigator::pushForcedPasswordChangeAlone()
{
    if (m_navigator)
        m_navigator->pushNamedAlone(routes::changePassword, {{QStringLiteral("forced"), true}});
}

void openForcedPasswordChange(AccountNavigator &navigator)
{
    navigator.pushForcedPasswordChangeAlone();
}

StartupScreenState::StartupScreenState(QObject *parent) : QObject(parent) {}

StartupScreenState::StartupScreenState(AuthHolder &auth, StartupCatalogue &catalogue, AccountNavigator &navigator,
                                       StartupGateTiming timing, QObject *parent)
    : QObject(parent),
      m_auth(&auth),
      m_catalogue(&catalogue),
      // Not owned: the caller keeps it alive.
      m_navigator(std::shared_ptr<AccountNavigator>(), &navigator),
      m_timing(timing)
{
}

void StartupScreenState::setAuth(AuthHolder *auth)
{
    m_auth = auth;
    emit inputsChanged();
}

void StartupScreenState::setCatalogue(StartupCatalogue *catalogue)
{
    m_catalogue = catalogue;
    emit inputsChanged();
}

void StartupScreenState::setNavigator(Navigator *navigator)
{
    m_shellNavigator = navigator;
    m_navigator = navigator ? std::make_shared<NavigatorAccountNavigator>(navigator) : nullptr;
    emit inputsChanged();
}

QCoro::Task<void> StartupScreenState::runStartupGate()
{
    return gate(QPointer<StartupScreenState>(this), m_auth, m_catalogue, m_navigator, m_timing);
}

void StartupScreenState::start()
{
    runStartupGate();
}

void StartupScreenState::startAfterFrame(QQuickWindow *window)
{
    if (m_startRequested)
        return;
    m_startRequested = true;
    if (!window) {
        start();
        return;
    }
    // frameSwapped comes from the render thread: queued back here, and once.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(window, &QQuickWindow::frameSwapped, this, [this, once] {
        disconnect(*once);
        start();
    }, Qt::QueuedConnection);
    window->update();
}

void StartupScreenState::setRefreshing()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    emit refreshingChanged();
}

QCoro::Task<void> StartupScreenState::gate(QPointer<StartupScreenState> screen, QPointer<AuthHolder> auth,
                                           QPointer<StartupCatalogue> catalogue,
                                           std::shared_ptr<AccountNavigator> navigator, StartupGateTiming timing)
{
    if (!auth || !catalogue || !navigator)
        co_return;
    if (auth->state().user && auth->state().user->mustChangePassword) {
        openForcedPasswordChange(*navigator);
        co_return;
    }

    // The probe's limit counts from here, not from the end of the playlist refresh.
    QCoro::Task<SessionCheck> probe = probeClearOfRefresh(auth, timing.probeLimitMs);
    const bool hadPlaylists = catalogue->hasPlaylists();
    const bool hadChannels = catalogue->hasChannels();
    if (hadPlaylists && !hadChannels) {
        if (screen)
            screen->setRefreshing();
        QCoro::Task<void> loading = catalogue->ensureLoaded();
        try {
            co_await loading;
        } catch (...) {
            qCDebug(lcAccount, "the playlist refresh of the start failed; the gate goes on");
        }
    }
    const SessionCheck check = co_await probe;
    if (!auth)
        co_return;

    switch (check) {
    case SessionCheck::passwordChangeRequired:
        if (auth->state().user) {
            // Marked, so the next start opens the forced page without asking the service.
            QCoro::Task<void> marked =
                auth->setStatus(AuthenticationStatus::authenticated, auth->state().user->copyWith(std::nullopt, true));
            co_await marked;
        }
        openForcedPasswordChange(*navigator);
        break;
    case SessionCheck::invalid: {
        // The root's listener replaces the whole stack with the sign-in screen.
        QCoro::Task<void> signedOut = auth->setStatus(AuthenticationStatus::unauthenticated);
        co_await signedOut;
        break;
    }
    case SessionCheck::valid: {
        QCoro::Task<void> refreshed = auth->refreshSession(false);
        co_await refreshed;
        if (!screen)
            co_return;
        navigator->replaceCurrentRoute(QStringLiteral("/categories"));
        if (hadPlaylists && hadChannels && catalogue)
            catalogue->ensureLoadedLater(timing.delayedRefreshMs);
        break;
    }
    }
}

} // namespace telvora

/*
 * Checks the sign-in form, hands valid input to the entry holder and moves on when the holder
 * reports success. A submit leads through the holder to onHolderChanged, which records the user in
 * m_auth before it navigates. The quit guard follows the route: a changed input runs guardRoute,
 * and m_guarded remembers which route carries the guard, so that it can be taken off again.
 */
#include "account/sign_in_screen_state.h"

#include "account/startup_screen_state.h"
#include "shell/navigation/app_routes.h"
#include "shell/navigation/quit_guard.h"

namespace telvora {

SignInScreenState::SignInScreenState(QObject *parent) : EntryScreenState(EntryHolder::Kind::signIn, parent)
{
    // Navigator and route may arrive in either order; guardRoute runs on each change and waits
    // until both are set.
    connect(this, &EntryScreenState::inputsChanged, this, &SignInScreenState::guardRoute);
}

SignInScreenState::~SignInScreenState()
{
    releaseGuard();
}

void SignInScreenState::setRoute(Route *route)
{
    if (m_route == route)
        return;
    // The old route must lose its guard before inputsChanged installs one on the new route, since
    // guardRoute overwrites m_guarded.
    releaseGuard();
    m_route = route;
    emit inputsChanged();
}

// The screen is a root screen: back asks whether to quit when this build confirms quitting, and
// otherwise behaves as on any page.
void SignInScreenState::guardRoute()
{
    if (!m_navigator || !m_route || m_guarded == m_route)
        return;
    installQuitGuard(*m_navigator, *m_route, {}, quitConfirmationEnabled());
    m_guarded = m_route;
}

void SignInScreenState::releaseGuard()
{
    if (m_guarded)
        m_guarded->clearPopGuard();
    m_guarded = nullptr;
}

void SignInScreenState::submit(const QString &email, const QString &password)
{
    if (busy())
        return;
    // Both fields are checked before returning, so two errors show at once; an empty string means
    // no error.
    m_emailError = emailValidator(email).value_or(QString());
    m_passwordError = passwordLengthValidator(password).value_or(QString());
    emit changed();
    if (!m_emailError.isEmpty() || !m_passwordError.isEmpty())
        return;
    // Only the email is trimmed; spaces in a password count.
    m_holder.onEmailSignIn(email.trimmed(), password);
}

void SignInScreenState::edited(const QString &field)
{
    bool cleared = false;
    if (field == QLatin1String("email"))
        cleared = clearFieldError(m_emailError);
    else if (field == QLatin1String("password"))
        cleared = clearFieldError(m_passwordError);
    if (cleared)
        emit changed();
}

void SignInScreenState::openForgotPassword(const QString &email)
{
    if (m_navigator)
        m_navigator->pushNamedRoute(routes::forgotPassword, {{QStringLiteral("email"), email.trimmed()}});
}

void SignInScreenState::openSignUp()
{
    if (m_navigator)
        m_navigator->pushNamedRoute(routes::signUp);
}

void SignInScreenState::continueAfterSignIn(Navigator *navigator, const AccountUser &user)
{
    // A local adapter is enough, as both calls finish before it goes; with a null navigator they
    // do nothing.
    NavigatorAccountNavigator accountNavigator(navigator);
    if (user.mustChangePassword)
        openForcedPasswordChange(accountNavigator);
    else
        accountNavigator.replaceCurrentRoute(routes::init);
}

void SignInScreenState::onHolderChanged()
{
    const EntryState &state = m_holder.state();
    if (state.phase == EntryPhase::succeeded && state.user) {
        if (m_auth)
            m_auth->setStatus(AuthenticationStatus::authenticated, *state.user);
        continueAfterSignIn(m_navigator, *state.user);
    } else if (state.phase == EntryPhase::failed) {
        queueAccountNotice(state.message.value_or(screenTx(QStringLiteral("Sign-in failed."), QStringLiteral("Connexion impossible."))),
                           kAccountFailureNoticeMs);
    }
}

void SignInScreenState::finishGoogleSignUp(const AccountUser &user)
{
    continueAfterSignIn(m_navigator, user);
}

} // namespace telvora

/*
 * Confirms the name for a new Google sign-up, creates the account and returns the user to whoever
 * opened the route. setRoute() or setAccount() must supply the ID token first; confirm() then
 * leads through confirmName() to run(). A success pops the route with the user as its result,
 * which EntryScreenState::googleFlow() waits for; a failure leaves the screen open with a notice.
 */
#include "account/google_confirm_screen_state.h"

#include "account/account_entry.h"

namespace telvora {

GoogleConfirmScreenState::GoogleConfirmScreenState(QObject *parent)
    : QObject(parent), m_service(std::make_shared<AccountService>())
{
}

void GoogleConfirmScreenState::setNavigator(Navigator *navigator)
{
    m_navigator = navigator;
    emit changed();
}

void GoogleConfirmScreenState::setRoute(Route *route)
{
    m_route = route;
    // A null route keeps the account read earlier.
    if (route) {
        const QVariantMap arguments = route->arguments();
        GoogleAccount account;
        account.idToken = arguments.value(QStringLiteral("idToken")).toString();
        const QString name = arguments.value(QStringLiteral("name")).toString();
        const QString email = arguments.value(QStringLiteral("email")).toString();
        // The route carries a missing name or email as an empty string; here it becomes nullopt
        // again.
        account.name = name.isEmpty() ? std::nullopt : std::optional(name);
        account.email = email.isEmpty() ? std::nullopt : std::optional(email);
        m_account = account;
    }
    emit changed();
}

void GoogleConfirmScreenState::setAccount(GoogleAccount account)
{
    m_account = std::move(account);
    emit changed();
}

QCoro::Task<void> GoogleConfirmScreenState::confirmName(QString name)
{
    m_nameError = nameRequiredValidator(name).value_or(QString());
    emit changed();
    if (!m_nameError.isEmpty())
        return []() -> QCoro::Task<void> { co_return; }();
    // The token and the service pointer are copied into the coroutine, so the request can finish
    // even if this screen is deleted.
    return run(this, m_service, m_account.idToken, name.trimmed());
}

void GoogleConfirmScreenState::confirm(const QString &name)
{
    if (!m_busy)
        confirmName(name);
}

void GoogleConfirmScreenState::nameEdited()
{
    if (clearFieldError(m_nameError))
        emit changed();
}

QCoro::Task<void> GoogleConfirmScreenState::run(QPointer<GoogleConfirmScreenState> self,
                                                std::shared_ptr<AccountService> service, QString idToken, QString name)
{
    // Set before the first wait, so confirm() ignores a second tap.
    self->m_busy = true;
    emit self->changed();
    try {
        QCoro::Task<ApiEnvelope> creating = service->googleAuth(idToken, name);
        std::optional<ApiEnvelope> envelope;
        try {
            envelope = co_await creating;
        } catch (const AccountRefusedError &refused) {
            // A refusal leaves envelope empty: its own message is shown, the pop below is skipped
            // and the user can try again.
            if (self)
                queueAccountNotice(refused.envelope().message.value_or(
                                       screenTx(QStringLiteral("Sign-up failed."), QStringLiteral("Inscription impossible."))),
                                   kAccountFailureNoticeMs);
        }
        if (envelope && self) {
            // An exception from here lands in the outer catch, so the route is popped only with a
            // complete user.
            const AccountUser user = signedInUserOf(*envelope);
            if (self->m_navigator && self->m_route)
                self->m_navigator->popRoute(self->m_route, QVariant::fromValue(user));
        }
    } catch (...) {
        if (self)
            queueAccountNotice(screenTx(QStringLiteral("Google sign-up failed. "), QStringLiteral("Inscription Google impossible. ")) +
                                   errorTextForm(std::current_exception()),
                               kAccountFailureNoticeMs);
    }
    // Tested again because popping the route may have deleted the screen.
    if (!self)
        co_return;
    self->m_busy = false;
    emit self->changed();
}

} // namespace telvora

/*
 * Sends the request for a temporary password and keeps the text that the screen shows as its
 * answer. send() ignores calls while one is under way; sendEmail() starts run(), which validates,
 * asks the service and sets either the sent message or a failure notice. A refusal by the service
 * counts as an answer, not as a failure.
 */
#include "account/forgot_password_screen_state.h"

#include "account/account_api_client.h"
#include "account/account_entry.h"
#include "account/google_sign_in.h"

namespace telvora {

ForgotPasswordScreenState::ForgotPasswordScreenState(QObject *parent) : QObject(parent) {}

void ForgotPasswordScreenState::setNavigator(Navigator *navigator)
{
    m_navigator = navigator;
    emit changed();
}

QCoro::Task<void> ForgotPasswordScreenState::sendEmail(QString email)
{
    return run(this, std::move(email));
}

void ForgotPasswordScreenState::send(const QString &email)
{
    if (!m_sending)
        sendEmail(email);
}

void ForgotPasswordScreenState::emailEdited()
{
    // Signals only when there was an error to clear, so plain typing causes no updates.
    if (clearFieldError(m_emailError))
        emit changed();
}

void ForgotPasswordScreenState::backToSignIn()
{
    if (m_navigator)
        m_navigator->maybePop();
}

QCoro::Task<void> ForgotPasswordScreenState::run(QPointer<ForgotPasswordScreenState> self, QString email)
{
    // Assigned on each run, so a valid address also clears the error left by an earlier attempt.
    // An invalid one returns before m_sending is set.
    self->m_emailError = emailValidator(email).value_or(QString());
    emit self->changed();
    if (!self->m_emailError.isEmpty())
        co_return;
    hideOnScreenKeyboard();
    self->m_sending = true;
    emit self->changed();
    AccountService service;
    try {
        QCoro::Task<ApiEnvelope> asking = service.forgotPassword(email.trimmed());
        std::optional<ApiEnvelope> envelope;
        try {
            envelope = co_await asking;
        } catch (const AccountRefusedError &refused) {
            // Whether the address is known is not told: the answer stays neutral.
            envelope = refused.envelope();
        }
        // The screen may have been deleted during the wait; no member is touched after that.
        if (!self)
            co_return;
        // Setting this optional is what makes sent() true. The catch below leaves it alone, so a
        // failed first attempt keeps the form unsent.
        self->m_sentMessage = envelope->message.has_value() ? readableExcerpt(*envelope->message)
                                                            : screenTx(QStringLiteral("If an account exists for this address, a temporary password has just been sent to it."),
                                                                       QStringLiteral("Si un compte existe pour cette adresse, un mot de passe temporaire vient d'y être envoyé."));
    } catch (...) {
        if (!self)
            co_return;
        queueAccountNotice(accountErrorText(std::current_exception())
                               .value_or(screenTx(QStringLiteral("Couldn't send it. Check your connection and try again."),
                                                  QStringLiteral("Envoi impossible. Vérifiez votre connexion et réessayez."))),
                           kAccountNoticeMs);
    }
    if (!self)
        co_return;
    // Reached after an answer and after a failure, so the user can send again.
    self->m_sending = false;
    emit self->changed();
}

} // namespace telvora

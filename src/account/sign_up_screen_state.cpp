/*
 * Checks the sign-up form, requires accepted terms, and passes the registration to the entry
 * holder. The holder's outcome comes back through onHolderChanged, which either records the user
 * and opens the start route or queues a failure notice. The Google flow skips the form's fields
 * but meets the same terms condition in mayStartGoogle.
 */
#include "account/sign_up_screen_state.h"

#include "account/account_config.h"
#include "shell/navigation/app_routes.h"
#include "shell/ui/display_elements.h"

namespace telvora {

SignUpScreenState::SignUpScreenState(QObject *parent) : EntryScreenState(EntryHolder::Kind::signUp, parent) {}

void SignUpScreenState::setTermsAccepted(bool accepted)
{
    // An unchanged value emits nothing, so a two-way binding settles here.
    if (m_termsAccepted == accepted)
        return;
    m_termsAccepted = accepted;
    emit changed();
}

void SignUpScreenState::submit(const QString &name, const QString &email, const QString &password, const QString &confirm)
{
    if (busy())
        return;
    // All four checks run before the return, so every faulty field is marked in one pass.
    m_nameError = nameRequiredValidator(name).value_or(QString());
    m_emailError = emailValidator(email).value_or(QString());
    m_passwordError = passwordLengthValidator(password).value_or(QString());
    m_confirmError = passwordsMatchValidator(confirm, password).value_or(QString());
    emit changed();
    if (!m_nameError.isEmpty() || !m_emailError.isEmpty() || !m_passwordError.isEmpty() || !m_confirmError.isEmpty())
        return;
    // Terms come after the fields: with a bad email and unaccepted terms, only the field error
    // shows, and the notice waits for the next submit.
    if (!m_termsAccepted) {
        queueAccountNotice(screenTx(QStringLiteral("Please accept the terms of use."),
                                    QStringLiteral("Veuillez accepter les conditions d'utilisation.")),
                           kAccountNoticeMs);
        return;
    }
    m_holder.onEmailSignUp(name.trimmed(), email.trimmed(), password);
}

void SignUpScreenState::edited(const QString &field)
{
    // The password branch joins its calls with | because || would skip the confirmation once the
    // password's own error was cleared.
    bool cleared = false;
    if (field == QLatin1String("name"))
        cleared = clearFieldError(m_nameError);
    else if (field == QLatin1String("email"))
        cleared = clearFieldError(m_emailError);
    else if (field == QLatin1String("password"))
        cleared = clearFieldError(m_passwordError) | clearFieldError(m_confirmError);
    else if (field == QLatin1String("confirm"))
        cleared = clearFieldError(m_confirmError);
    if (cleared)
        emit changed();
}

QString SignUpScreenState::termsUrl() const
{
    // The language is read on each call; a code of "fr" would end the address in "?lang=fr".
    return accountWebOrigin() + QStringLiteral("/conditions-utilisation?lang=") + screenLanguageCode();
}

QString SignUpScreenState::privacyUrl() const
{
    return accountWebOrigin() + QStringLiteral("/politique-confidentialite?lang=") + screenLanguageCode();
}

void SignUpScreenState::openTerms() const
{
    openExternalUrl(termsUrl());
}

void SignUpScreenState::openPrivacy() const
{
    openExternalUrl(privacyUrl());
}

void SignUpScreenState::onHolderChanged()
{
    const EntryState &state = m_holder.state();
    if (state.phase == EntryPhase::succeeded && state.user) {
        if (m_auth)
            m_auth->setStatus(AuthenticationStatus::authenticated, *state.user);
        // Unlike sign-in, no mustChangePassword test is made here; the start gate makes it for the
        // holder's user.
        if (m_navigator)
            m_navigator->pushReplacementNamed(routes::init);
    } else if (state.phase == EntryPhase::failed) {
        queueAccountNotice(state.message.value_or(screenTx(QStringLiteral("Sign-up failed."), QStringLiteral("Inscription impossible."))),
                           kAccountFailureNoticeMs);
    }
}

bool SignUpScreenState::mayStartGoogle()
{
    if (m_termsAccepted)
        return true;
    queueAccountNotice(screenTx(QStringLiteral("Please accept the terms of use."), QStringLiteral("Veuillez accepter les conditions d'utilisation.")),
                       kAccountNoticeMs);
    return false;
}

void SignUpScreenState::finishGoogleSignUp(const AccountUser &)
{
    // Replacing the route keeps back from returning to the completed form.
    if (m_navigator)
        m_navigator->pushReplacementNamed(routes::init);
}

} // namespace telvora

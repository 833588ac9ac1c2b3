/*
 * Runs the Google flow shared by the sign-in and sign-up screens and passes the entry holder's
 * changes on to them. The flow gets a Google account, asks the service whether it is known, then
 * either hands the token to the holder or opens a confirmation screen and waits for the user it
 * returns. The derived screen takes part through its virtual hooks. The flow tests its QPointer
 * after each wait, since the screen can be deleted meanwhile.
 */
#include "account/entry_screen_state.h"

#include "account/google_sign_in.h"
#include "shell/qml_modules.h"

#include <QJsonObject>

namespace telvora {

EntryScreenState::EntryScreenState(EntryHolder::Kind kind, QObject *parent) : QObject(parent), m_holder(kind, this)
{
    // The lambda calls a pure virtual, so it may run only once the derived object is built; here
    // it is connected, not called.
    connect(&m_holder, &HolderBase::changed, this, [this] {
        emit changed();
        onHolderChanged();
    });
}

void EntryScreenState::setAuth(AuthHolder *auth)
{
    m_auth = auth;
    emit inputsChanged();
}

void EntryScreenState::setNavigator(Navigator *navigator)
{
    m_navigator = navigator;
    emit inputsChanged();
}

void EntryScreenState::setGoogleBusy(bool busy)
{
    if (m_googleBusy == busy)
        return;
    m_googleBusy = busy;
    emit changed();
}

QCoro::Task<void> EntryScreenState::runGoogleFlow()
{
    return googleFlow(this);
}

// The flow runs up to its first wait inside this call and sets the busy flag before it, so a
// second tap finds the flag set.
void EntryScreenState::continueWithGoogle()
{
    if (!m_googleBusy)
        runGoogleFlow();
}

QCoro::Task<void> EntryScreenState::googleFlow(QPointer<EntryScreenState> self)
{
    // A refused start returns before the busy flag is set, so there is nothing to undo.
    if (!self || !self->mayStartGoogle())
        co_return;
    const bool signIn = self->m_holder.kind() == EntryHolder::Kind::signIn;
    const auto prefix = [signIn] {
        return signIn ? screenTx(QStringLiteral("Google sign-in failed. "), QStringLiteral("Connexion Google impossible. "))
                      : screenTx(QStringLiteral("Google sign-up failed. "), QStringLiteral("Inscription Google impossible. "));
    };
    self->setGoogleBusy(true);
    try {
        QCoro::Task<std::optional<GoogleAccount>> google = signInWithGoogle();
        const std::optional<GoogleAccount> account = co_await google;
        // No account means no notice: the flow falls through to the busy reset.
        if (account && self) {
            auto service = std::make_shared<AccountService>();
            QCoro::Task<ApiEnvelope> checking = service->checkGoogleAccount(account->idToken);
            std::optional<ApiEnvelope> check;
            try {
                check = co_await checking;
            } catch (const AccountRefusedError &refused) {
                // A refusal shows the service's own message without the prefix. check stays empty,
                // so the steps below are skipped and the outer catch is not involved.
                if (self)
                    queueAccountNotice(refused.envelope().message.value_or(
                                           signIn ? screenTx(QStringLiteral("Google sign-in failed."), QStringLiteral("Connexion Google impossible."))
                                                  : screenTx(QStringLiteral("Google sign-up failed."), QStringLiteral("Inscription Google impossible."))),
                                       kAccountFailureNoticeMs);
            }
            if (check && self) {
                // Thrown to the outer catch, which turns it into a prefixed notice.
                if (!check->data.isObject())
                    throw TypeError(QStringLiteral("The check answer has no data object."));
                // Only a JSON boolean true counts as a known account: a missing field, 1 or "true"
                // leads to the confirmation screen.
                if (check->dataObject().value(QStringLiteral("exists")) == QJsonValue(true)) {
                    self->m_holder.onGoogle(account->idToken);
                } else if (self->m_navigator) {
                    RouteSpec confirm;
                    confirm.screen = qmlModuleFile(QStringLiteral("Account"), QStringLiteral("GoogleSignUpConfirmScreen.qml"));
                    // Route arguments carry a missing name or email as an empty string;
                    // GoogleConfirmScreenState::setRoute() turns it back into nullopt.
                    confirm.arguments = {{QStringLiteral("idToken"), account->idToken},
                                         {QStringLiteral("name"), account->name.value_or(QString())},
                                         {QStringLiteral("email"), account->email.value_or(QString())}};
                    QCoro::Task<QVariant> confirming = self->m_navigator->push(std::move(confirm));
                    // Resumes when the pushed route gives its result, with the Google button busy
                    // until then. A result that holds no AccountUser ends the flow without a
                    // sign-up.
                    const QVariant created = co_await confirming;
                    if (self && created.canConvert<AccountUser>()) {
                        const AccountUser user = created.value<AccountUser>();
                        // Not waited for: the state is published at once, so finishGoogleSignUp()
                        // runs with the user already signed in while the store writes go on.
                        if (self->m_auth)
                            self->m_auth->setStatus(AuthenticationStatus::authenticated, user);
                        self->finishGoogleSignUp(user);
                    }
                }
            }
        }
    } catch (...) {
        if (self)
            queueAccountNotice(prefix() + errorTextForm(std::current_exception()), kAccountFailureNoticeMs);
    }
    if (self)
        self->setGoogleBusy(false);
}

} // namespace telvora

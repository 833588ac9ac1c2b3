/*
 * Checks a new password, sends it to the account service and, on success, stores the resulting
 * user and leaves the screen. save() drops calls while a save runs and hands over to
 * savePassword(), which validates and starts run(), the coroutine that does the rest. run() holds
 * the screen through a QPointer and tests it after its waits, because the screen can be deleted
 * while the service answers.
 */
#include "account/change_password_screen_state.h"

#include "account/account_api_client.h"
#include "account/account_entry.h"
#include "account/account_log.h"
#include "shell/navigation/app_routes.h"

#include <QJsonObject>

#include <memory>

namespace telvora {

ChangePasswordScreenState::ChangePasswordScreenState(QObject *parent) : QObject(parent) {}

void ChangePasswordScreenState::setAuth(AuthHolder *auth)
{
    m_auth = auth;
    emit changed();
}

void ChangePasswordScreenState::setNavigator(Navigator *navigator)
{
    m_navigator = navigator;
    emit changed();
}

void ChangePasswordScreenState::setForced(bool forced)
{
    m_forced = forced;
    emit changed();
}

void ChangePasswordScreenState::setObscure(bool obscure)
{
    m_obscure = obscure;
    emit changed();
}

// Both validators run before the decision, so both field errors can show at once. On an error
// nothing is sent and the caller gets an already finished task, which it can await like the real
// one.
QCoro::Task<void> ChangePasswordScreenState::savePassword(QString current, QString next, QString confirm)
{
    m_newError = passwordLengthValidator(next).value_or(QString());
    m_confirmError = passwordsMatchValidator(confirm, next).value_or(QString());
    emit changed();
    if (!m_newError.isEmpty() || !m_confirmError.isEmpty())
        return []() -> QCoro::Task<void> { co_return; }();
    // In forced mode whatever was typed as the current password is dropped and nullopt goes to the
    // service.
    return run(this, m_forced ? std::nullopt : std::optional(current), std::move(next));
}

void ChangePasswordScreenState::save(const QString &current, const QString &next, const QString &confirm)
{
    if (!m_saving)
        savePassword(current, next, confirm);
}

void ChangePasswordScreenState::edited(const QString &field)
{
    bool cleared = false;
    // The single | makes both clears run; with || a cleared new-password error would leave the
    // mismatch error standing.
    if (field == QLatin1String("new"))
        cleared = clearFieldError(m_newError) | clearFieldError(m_confirmError);
    else if (field == QLatin1String("confirm"))
        cleared = clearFieldError(m_confirmError);
    if (cleared)
        emit changed();
}

QCoro::Task<void> ChangePasswordScreenState::run(QPointer<ChangePasswordScreenState> self, std::optional<QString> current,
                                                 QString next)
{
    hideOnScreenKeyboard();
    self->m_saving = true;
    emit self->changed();
    AccountService service;
    try {
        QCoro::Task<ApiEnvelope> changing = service.changePassword(current, next);
        // A 2xx whose success is false (a wrong current password, say) throws AccountRefusedError:
        // nothing may look changed then.
        const ApiEnvelope envelope = co_await changing;
        if (!self)
            co_return;
        QPointer<AuthHolder> auth = self->m_auth;
        // Picks the user to store: the one in the answer if there is one, built with the token
        // held now, else an adapted copy of the user in the state. With neither, updated stays
        // empty and nothing is stored.
        const std::optional<AccountUser> currentUser = auth ? auth->state().user : std::nullopt;
        std::optional<AccountUser> updated;
        const QJsonValue user = envelope.dataObject().value(QStringLiteral("user"));
        if (envelope.data.isObject() && user.isObject())
            updated = AccountUser::fromJson(user.toObject(), currentUser ? currentUser->token : std::nullopt);
        else if (currentUser)
            updated = currentUser->copyWith(std::nullopt, false);
        if (updated && auth) {
            QCoro::Task<void> storing = auth->setStatus(AuthenticationStatus::authenticated, *updated);
            co_await storing;
        }
        // Said on the page the user goes back to.
        queueAccountNotice(envelope.message.value_or(screenTx(QStringLiteral("Password changed."), QStringLiteral("Mot de passe modifié."))),
                           kAccountNoticeMs, NoticeScope::app);
        // Storing the user was another wait, so the screen is tested again; the notice above is
        // queued either way.
        if (!self)
            co_return;
        // A forced change replaces the whole stack with the init route; a voluntary one returns to
        // the page below.
        if (self->m_navigator) {
            if (self->m_forced)
                self->m_navigator->replaceAllWith(routes::init);
            else
                self->m_navigator->pop();
        }
    } catch (...) {
        if (!self)
            co_return;
        std::optional<QString> text = accountErrorText(std::current_exception());
        queueAccountNotice(text.value_or(screenTx(QStringLiteral("Couldn't change it. Try again."), QStringLiteral("Modification impossible. Réessayez."))),
                           kAccountNoticeMs);
    }
    if (!self)
        co_return;
    // Success and failure both end here, so save() accepts a new call.
    self->m_saving = false;
    emit self->changed();
}

void ChangePasswordScreenState::signOut()
{
    endSession(m_auth);
}

} // namespace telvora

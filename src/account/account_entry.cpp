/*
 * Turns what is typed on the entry screens into one account request, and its outcome into a
 * published state. The three entry methods only choose a request and a failure text; run() does
 * the shared work: it publishes busy, awaits the answer, reads the user out of it and publishes
 * succeeded or failed. A succeeded state carries the user, but nothing here passes it to the
 * AuthHolder or stores it.
 */
#include "account/account_entry.h"

#include "account/account_log.h"
#include "account/google_sign_in.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/notice_center.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QJsonObject>

namespace telvora {

QString screenTx(const QString &en, const QString &fr)
{
    return App::instance() ? App::instance()->localizations().tx(en, fr) : tx(en, fr);
}

// The codes go through the same choice as the texts, so the code cannot disagree with the language
// shown.
QString screenLanguageCode()
{
    return screenTx(QStringLiteral("en"), QStringLiteral("fr"));
}

void queueAccountNotice(const QString &text, int durationMs, NoticeScope scope)
{
    NoticeCenter *center = App::instance() ? App::instance()->notices() : &notices();
    center->show(readableExcerpt(text), durationMs, false, scope);
}

// Rethrowing recovers the type behind the pointer, which must not be null. Anything that is
// neither an AppError nor a std::exception falls through to the fixed text.
QString errorTextForm(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

std::optional<QString> emailValidator(const QString &value)
{
    // Only the "@" is asked for: "a@" passes, "a.b" does not.
    if (value.contains(QLatin1Char('@')))
        return std::nullopt;
    return screenTx(QStringLiteral("Invalid email"), QStringLiteral("Email invalide"));
}

std::optional<QString> passwordLengthValidator(const QString &value)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two.
    if (value.size() >= 8)
        return std::nullopt;
    return screenTx(QStringLiteral("8 characters minimum"), QStringLiteral("8 caractères minimum"));
}

std::optional<QString> nameRequiredValidator(const QString &value)
{
    // Nothing is trimmed here: a name of one space passes unless the caller trimmed it.
    if (!value.isEmpty())
        return std::nullopt;
    return screenTx(QStringLiteral("Name required"), QStringLiteral("Nom requis"));
}

std::optional<QString> passwordsMatchValidator(const QString &value, const QString &password)
{
    if (value == password)
        return std::nullopt;
    return screenTx(QStringLiteral("Passwords don't match"), QStringLiteral("Les mots de passe ne correspondent pas"));
}

bool clearFieldError(QString &error)
{
    if (error.isEmpty())
        return false;
    error.clear();
    return true;
}

// Both parts are checked before they are converted, because toObject() and toString() turn a wrong
// type into an empty value instead of failing.
AccountUser signedInUserOf(const ApiEnvelope &envelope)
{
    if (!envelope.data.isObject())
        throw TypeError(QStringLiteral("The answer has no data object."));
    const QJsonObject data = envelope.data.toObject();
    const QJsonValue user = data.value(QStringLiteral("user"));
    const QJsonValue token = data.value(QStringLiteral("token"));
    if (!user.isObject() || !token.isString())
        throw TypeError(QStringLiteral("The answer has no user or no token."));
    return AccountUser::fromJson(user.toObject(), token.toString());
}

void hideOnScreenKeyboard()
{
    if (QInputMethod *input = QGuiApplication::inputMethod())
        input->hide();
}

// ---- EntryHolder

EntryHolder::EntryHolder(Kind kind, QObject *parent)
    : StateHolder(EntryState{}, parent), m_kind(kind), m_service(std::make_shared<AccountService>())
{
}

QCoro::Task<void> EntryHolder::onEmailSignIn(QString email, QString password)
{
    // The texts are captured by value. run() keeps the lambda in its frame until the answer is in,
    // so the references login() takes stay valid.
    return run(this, m_service,
               [email, password](AccountService &service) { return service.login(email, password); },
               [](const std::exception_ptr &) {
                   // Shown for status, transport and malformed-answer errors alike; a refusal
                   // shows the service's own message instead.
                   return screenTx(QStringLiteral("Sign-in failed. Check your credentials."),
                                   QStringLiteral("Connexion impossible. Vérifiez vos identifiants."));
               });
}

QCoro::Task<void> EntryHolder::onEmailSignUp(QString name, QString email, QString password)
{
    return run(this, m_service,
               [name, email, password](AccountService &service) { return service.registerAccount(name, email, password); },
               [](const std::exception_ptr &) {
                   return screenTx(QStringLiteral("Sign-up failed. This email may already be in use."),
                                   QStringLiteral("Inscription impossible. Cet email est peut-être déjà utilisé."));
               });
}

QCoro::Task<void> EntryHolder::onGoogle(QString idToken)
{
    // Copied out of the holder, since the failure text may be built after the holder is gone.
    const bool signIn = m_kind == Kind::signIn;
    return run(this, m_service, [idToken](AccountService &service) { return service.googleAuth(idToken); },
               [signIn](const std::exception_ptr &error) {
                   return (signIn ? screenTx(QStringLiteral("Google sign-in failed. "), QStringLiteral("Connexion Google impossible. "))
                                  : screenTx(QStringLiteral("Google sign-up failed. "), QStringLiteral("Inscription Google impossible. "))) +
                          errorTextForm(error);
               });
}

// Static, with a weak pointer to the holder and a share of the service: a page may close and
// delete its holder while the request waits, and the client must live until the answer is in.
QCoro::Task<void> EntryHolder::run(QPointer<EntryHolder> self, std::shared_ptr<AccountService> service,
                                   std::function<QCoro::Task<ApiEnvelope>(AccountService &)> request,
                                   std::function<QString(const std::exception_ptr &)> failureText)
{
    if (!self)
        co_return;
    // The newest request wins. With requests 1 and 2 under way the counter is 2, so the answer to
    // 1 finds a different number and is dropped, whichever arrives first.
    const quint64 ticket = ++self->m_requests;
    self->publish(EntryState{EntryPhase::busy, std::nullopt, std::nullopt});
    EntryState outcome;
    try {
        QCoro::Task<ApiEnvelope> sending = request(*service);
        const ApiEnvelope envelope = co_await sending;
        outcome = EntryState{EntryPhase::succeeded, std::nullopt, signedInUserOf(envelope)};
    } catch (const AccountRefusedError &refused) {
        // A refusal without a message gives a failed state without one; failureText is not asked.
        outcome = EntryState{EntryPhase::failed, refused.envelope().message, std::nullopt};
    } catch (...) {
        qCDebug(lcAccount, "an entry request failed");
        outcome = EntryState{EntryPhase::failed, failureText(std::current_exception()), std::nullopt};
    }
    if (self && self->m_requests == ticket)
        self->publish(outcome);
}

} // namespace telvora

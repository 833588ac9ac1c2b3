#include "account/account_entry.h"

#include "account/account_log.h"
#include "account/account_config.h"
#include "account/startup_screen_state.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/navigation/app_routes.h"
#include "shell/navigation/quit_guard.h"
#include "shell/qml_modules.h"
#include "shell/ui/display_elements.h"
#include "shell/ui/notices.h"

#include <QJsonObject>

namespace telvora {

QString screenTx(const QString &en, const QString &fr)
{
    return App::instance() ? App::instance()->localizations().tx(en, fr) : tx(en, fr);
}

QString screenLanguageCode()
{
    return screenTx(QStringLiteral("en"), QStringLiteral("fr"));
}

void queueAccountNotice(const QString &text, int durationMs, NoticeScope scope)
{
    NoticeCenter *center = App::instance() ? App::instance()->notices() : &notices();
    center->show(readableExcerpt(text), durationMs, false, scope);
}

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
    if (value.contains(QLatin1Char('@')))
        return std::nullopt;
    return screenTx(QStringLiteral("Invalid email"), QStringLiteral("Email invalide"));
}

std::optional<QString> passwordLengthValidator(const QString &value)
{
    if (value.size() >= 8)
        return std::nullopt;
    return screenTx(QStringLiteral("8 characters minimum"), QStringLiteral("8 caractères minimum"));
}

std::optional<QString> nameRequiredValidator(const QString &value)
{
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

// ---- EntryHolder

EntryHolder::EntryHolder(Kind kind, QObject *parent)
    : StateHolder(EntryState{}, parent), m_kind(kind), m_service(std::make_shared<AccountService>())
{
}

QCoro::Task<void> EntryHolder::onEmailSignIn(QString email, QString password)
{
    return run(this, m_service,
               [email, password](AccountService &service) { return service.login(email, password); },
               [](const std::exception_ptr &) {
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
    const bool signIn = m_kind == Kind::signIn;
    return run(this, m_service, [idToken](AccountService &service) { return service.googleAuth(idToken); },
               [signIn](const std::exception_ptr &error) {
                   return (signIn ? screenTx(QStringLiteral("Google sign-in failed. "), QStringLiteral("Connexion Google impossible. "))
                                  : screenTx(QStringLiteral("Google sign-up failed. "), QStringLiteral("Inscription Google impossible. "))) +
                          errorTextForm(error);
               });
}

QCoro::Task<void> EntryHolder::run(QPointer<EntryHolder> self, std::shared_ptr<AccountService> service,
                                   std::function<QCoro::Task<ApiEnvelope>(AccountService &)> request,
                                   std::function<QString(const std::exception_ptr &)> failureText)
{
    if (!self)
        co_return;
    const quint64 ticket = ++self->m_requests;
    self->publish(EntryState{EntryPhase::busy, std::nullopt, std::nullopt});
    EntryState outcome;
    try {
        QCoro::Task<ApiEnvelope> sending = request(*service);
        const ApiEnvelope envelope = co_await sending;
        outcome = EntryState{EntryPhase::succeeded, std::nullopt, signedInUserOf(envelope)};
    } catch (const AccountRefusedError &refused) {
        outcome = EntryState{EntryPhase::failed, refused.envelope().message, std::nullopt};
    } catch (...) {
        qCDebug(lcAccount, "an entry request failed");
        outcome = EntryState{EntryPhase::failed, failureText(std::current_exception()), std::nullopt};
    }
    if (self && self->m_requests == ticket)
        self->publish(outcome);
}

// ---- EntryScreenState

EntryScreenState::EntryScreenState(EntryHolder::Kind kind, QObject *parent) : QObject(parent), m_holder(kind, this)
{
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

void EntryScreenState::continueWithGoogle()
{
    if (!m_googleBusy)
        runGoogleFlow();
}

QCoro::Task<void> EntryScreenState::googleFlow(QPointer<EntryScreenState> self)
{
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
        if (account && self) {
            auto service = std::make_shared<AccountService>();
            QCoro::Task<ApiEnvelope> checking = service->checkGoogleAccount(account->idToken);
            std::optional<ApiEnvelope> check;
            try {
                check = co_await checking;
            } catch (const AccountRefusedError &refused) {
                if (self)
                    queueAccountNotice(refused.envelope().message.value_or(
                                           signIn ? screenTx(QStringLiteral("Google sign-in failed."), QStringLiteral("Connexion Google impossible."))
                                                  : screenTx(QStringLiteral("Google sign-up failed."), QStringLiteral("Inscription Google impossible."))),
                                       kAccountFailureNoticeMs);
            }
            if (check && self) {
                if (!check->data.isObject())
                    throw TypeError(QStringLiteral("The check answer has no data object."));
                if (check->dataObject().value(QStringLiteral("exists")) == QJsonValue(true)) {
                    self->m_holder.onGoogle(account->idToken);
                } else if (self->m_navigator) {
                    RouteSpec confirm;
                    confirm.screen = qmlModuleFile(QStringLiteral("Account"), QStringLiteral("GoogleSignUpConfirmScreen.qml"));
                    confirm.arguments = {{QStringLiteral("idToken"), account->idToken},
                                         {QStringLiteral("name"), account->name.value_or(QString())},
                                         {QStringLiteral("email"), account->email.value_or(QString())}};
                    QCoro::Task<QVariant> confirming = self->m_navigator->push(std::move(confirm));
                    const QVariant created = co_await confirming;
                    if (self && created.canConvert<AccountUser>()) {
                        const AccountUser user = created.value<AccountUser>();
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

// ---- SignInScreenState

SignInScreenState::SignInScreenState(QObject *parent) : EntryScreenState(EntryHolder::Kind::signIn, parent)
{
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
    m_emailError = emailValidator(email).value_or(QString());
    m_passwordError = passwordLengthValidator(password).value_or(QString());
    emit changed();
    if (!m_emailError.isEmpty() || !m_passwordError.isEmpty())
        return;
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

// ---- SignUpScreenState

SignUpScreenState::SignUpScreenState(QObject *parent) : EntryScreenState(EntryHolder::Kind::signUp, parent) {}

void SignUpScreenState::setTermsAccepted(bool accepted)
{
    if (m_termsAccepted == accepted)
        return;
    m_termsAccepted = accepted;
    emit changed();
}

void SignUpScreenState::submit(const QString &name, const QString &email, const QString &password, const QString &confirm)
{
    if (busy())
        return;
    m_nameError = nameRequiredValidator(name).value_or(QString());
    m_emailError = emailValidator(email).value_or(QString());
    m_passwordError = passwordLengthValidator(password).value_or(QString());
    m_confirmError = passwordsMatchValidator(confirm, password).value_or(QString());
    emit changed();
    if (!m_nameError.isEmpty() || !m_emailError.isEmpty() || !m_passwordError.isEmpty() || !m_confirmError.isEmpty())
        return;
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
    if (m_navigator)
        m_navigator->pushReplacementNamed(routes::init);
}

// ---- GoogleConfirmScreenState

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
    if (route) {
        const QVariantMap arguments = route->arguments();
        GoogleAccount account;
        account.idToken = arguments.value(QStringLiteral("idToken")).toString();
        const QString name = arguments.value(QStringLiteral("name")).toString();
        const QString email = arguments.value(QStringLiteral("email")).toString();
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
    self->m_busy = true;
    emit self->changed();
    try {
        QCoro::Task<ApiEnvelope> creating = service->googleAuth(idToken, name);
        std::optional<ApiEnvelope> envelope;
        try {
            envelope = co_await creating;
        } catch (const AccountRefusedError &refused) {
            if (self)
                queueAccountNotice(refused.envelope().message.value_or(
                                       screenTx(QStringLiteral("Sign-up failed."), QStringLiteral("Inscription impossible."))),
                                   kAccountFailureNoticeMs);
        }
        if (envelope && self) {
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
    if (!self)
        co_return;
    self->m_busy = false;
    emit self->changed();
}

} // namespace telvora

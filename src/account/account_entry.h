#pragma once
// The entry screens' rules: the form validators, the sign-in and sign-up holders (one request
// at a time, its outcome as a state), and the states of the sign-in and sign-up screens with
// their Google flows. The pages only lay out; everything they decide is here.

#include "account/account_api_client.h"
#include "account/auth_holder.h"
#include "account/google_sign_in.h"
#include "base/state_holder.h"
#include "shell/navigation/navigator.h"
#include "shell/ui/notices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(telvora::AccountUser)

namespace telvora {

inline constexpr int kAccountFailureNoticeMs = 30'000;
inline constexpr int kAccountNoticeMs = 4'000;

// A text in the screens' language (the App's when there is one).
QString screenTx(const QString &en, const QString &fr);
// The screens' language code, "fr" or "en".
QString screenLanguageCode();
// A notice that waits for the one shown; outside text cut to a readable length. It goes with
// the page shown, unless its scope is the app's.
void queueAccountNotice(const QString &text, int durationMs, NoticeScope scope = NoticeScope::page);
// The text form of a failure, shown after a screen's prefix.
QString errorTextForm(const std::exception_ptr &error);

// Each gives nothing when the value is accepted, else the error shown under the field.
std::optional<QString> emailValidator(const QString &value);
std::optional<QString> passwordLengthValidator(const QString &value);
std::optional<QString> nameRequiredValidator(const QString &value);
std::optional<QString> passwordsMatchValidator(const QString &value, const QString &password);

// A field's error goes as soon as the field changes, not at the next submit; true when there
// was one to clear.
bool clearFieldError(QString &error);

// The user of a successful sign-in answer: data.user with data.token; TypeError when malformed.
AccountUser signedInUserOf(const ApiEnvelope &envelope);

enum class EntryPhase { idle, busy, failed, succeeded };

struct EntryState {
    EntryPhase phase = EntryPhase::idle;
    std::optional<QString> message;
    std::optional<AccountUser> user;
    bool operator==(const EntryState &) const = default;
};

// The holder of one entry screen: sign-in or sign-up. Each has its own service.
class EntryHolder : public StateHolder<EntryState> {
    Q_OBJECT
public:
    enum class Kind { signIn, signUp };
    explicit EntryHolder(Kind kind, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    bool busy() const { return state().phase == EntryPhase::busy; }

    // The e-mail events: sign-in (email already trimmed) and sign-up (name and email trimmed).
    QCoro::Task<void> onEmailSignIn(QString email, QString password);
    QCoro::Task<void> onEmailSignUp(QString name, QString email, QString password);
    // A Google identity that already has an account.
    QCoro::Task<void> onGoogle(QString idToken);

private:
    static QCoro::Task<void> run(QPointer<EntryHolder> self, std::shared_ptr<AccountService> service,
                                 std::function<QCoro::Task<ApiEnvelope>(AccountService &)> request,
                                 std::function<QString(const std::exception_ptr &)> failureText);
    Kind m_kind;
    std::shared_ptr<AccountService> m_service;
    // Counts the requests started: only the newest one's answer is published.
    quint64 m_requests = 0;
};

// What the entry screens share: their holders, the navigator, the Google flow.
class EntryScreenState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(telvora::AuthHolder *auth READ auth WRITE setAuth NOTIFY inputsChanged)
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool googleBusy READ googleBusy NOTIFY changed)

public:
    EntryScreenState(EntryHolder::Kind kind, QObject *parent);

    AuthHolder *auth() const { return m_auth; }
    void setAuth(AuthHolder *auth);
    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    EntryHolder &holder() { return m_holder; }
    bool busy() const { return m_holder.busy(); }
    bool googleBusy() const { return m_googleBusy; }

    // The Google button: never fails; every failure is a notice.
    QCoro::Task<void> runGoogleFlow();
    Q_INVOKABLE void continueWithGoogle();

Q_SIGNALS:
    void inputsChanged();
    void changed();

protected:
    virtual void onHolderChanged() = 0;
    // Sign-up only: the terms must be accepted first.
    virtual bool mayStartGoogle() { return true; }
    virtual void finishGoogleSignUp(const AccountUser &user) = 0;
    void setGoogleBusy(bool busy);

    EntryHolder m_holder;
    QPointer<AuthHolder> m_auth;
    QPointer<Navigator> m_navigator;

private:
    static QCoro::Task<void> googleFlow(QPointer<EntryScreenState> self);
    bool m_googleBusy = false;
};

class SignInScreenState : public EntryScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The page's route: a back request on it goes through the quit guard while the page lives.
    Q_PROPERTY(telvora::Route *route READ route WRITE setRoute NOTIFY inputsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)

public:
    explicit SignInScreenState(QObject *parent = nullptr);
    ~SignInScreenState() override;

    Route *route() const { return m_route; }
    void setRoute(Route *route);
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }

    // The button and the password field's done action; nothing while a sign-in is under way.
    Q_INVOKABLE void submit(const QString &email, const QString &password);
    // The user changed a field ("email", "password"): its error goes.
    Q_INVOKABLE void edited(const QString &field);
    Q_INVOKABLE void openForgotPassword(const QString &email);
    Q_INVOKABLE void openSignUp();

    // After any sign-in: "/init" in place of this route, or the forced password page alone.
    static void continueAfterSignIn(Navigator *navigator, const AccountUser &user);

protected:
    void onHolderChanged() override;
    void finishGoogleSignUp(const AccountUser &user) override;

private:
    void guardRoute();
    void releaseGuard();

    QPointer<Route> m_route;
    QPointer<Route> m_guarded;
    QString m_emailError;
    QString m_passwordError;
};

class SignUpScreenState : public EntryScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY changed)
    Q_PROPERTY(bool termsAccepted READ termsAccepted WRITE setTermsAccepted NOTIFY changed)

public:
    explicit SignUpScreenState(QObject *parent = nullptr);

    QString nameError() const { return m_nameError; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString confirmError() const { return m_confirmError; }
    bool termsAccepted() const { return m_termsAccepted; }
    void setTermsAccepted(bool accepted);
    Q_INVOKABLE void toggleTerms() { setTermsAccepted(!m_termsAccepted); }

    Q_INVOKABLE void submit(const QString &name, const QString &email, const QString &password, const QString &confirm);
    // The user changed a field ("name", "email", "password", "confirm"): its error goes; the
    // password's change also clears the confirmation's mismatch, which was about both.
    Q_INVOKABLE void edited(const QString &field);
    // The service's pages in the screens' language.
    Q_INVOKABLE QString termsUrl() const;
    Q_INVOKABLE QString privacyUrl() const;
    Q_INVOKABLE void openTerms() const;
    Q_INVOKABLE void openPrivacy() const;

protected:
    void onHolderChanged() override;
    bool mayStartGoogle() override;
    void finishGoogleSignUp(const AccountUser &user) override;

private:
    QString m_nameError;
    QString m_emailError;
    QString m_passwordError;
    QString m_confirmError;
    bool m_termsAccepted = false;
};

// The confirmation page of a new Google identity: the account is created only by its button;
// it closes with the created AccountUser, or with nothing when the user goes back.
class GoogleConfirmScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(telvora::Route *route READ route WRITE setRoute NOTIFY changed)
    Q_PROPERTY(QString initialName READ initialName NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)

public:
    explicit GoogleConfirmScreenState(QObject *parent = nullptr);

    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    Route *route() const { return m_route; }
    // The route's arguments carry the Google account (idToken, name, email).
    void setRoute(Route *route);
    QString initialName() const { return m_account.name.value_or(QString()); }
    QString email() const { return m_account.email.value_or(QString()); }
    bool busy() const { return m_busy; }
    QString nameError() const { return m_nameError; }

    void setAccount(GoogleAccount account);
    QCoro::Task<void> confirmName(QString name);
    // The button and the name's done action; nothing while busy.
    Q_INVOKABLE void confirm(const QString &name);
    // The name changed: its error goes.
    Q_INVOKABLE void nameEdited();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> run(QPointer<GoogleConfirmScreenState> self, std::shared_ptr<AccountService> service,
                                 QString idToken, QString name);
    QPointer<Navigator> m_navigator;
    QPointer<Route> m_route;
    GoogleAccount m_account;
    std::shared_ptr<AccountService> m_service;
    bool m_busy = false;
    QString m_nameError;
};

} // namespace telvora

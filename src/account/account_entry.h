#pragma once
// The entry screens' rules: the form validators and the sign-in and sign-up holders (one request
// at a time, its outcome as a state). The screens' states are beside it, one a header; the pages
// only lay out, everything they decide is in those states.

#include "account/account_api_client.h"
#include "account/auth_holder.h"
#include "base/state_holder.h"
#include "shell/ui/notice_center.h"

#include <QObject>
#include <QPointer>
#include <QString>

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

// Hides the on-screen keyboard.
void hideOnScreenKeyboard();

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

} // namespace telvora

#pragma once
// The client of the account service. Every request goes through ApiClientBase: the base
// address, the time limits, the standard headers and the bearer token of the stored user, read
// anew for each request. It follows no redirect, so the token never reaches another host.

#include "account/account_config.h"
#include "account/account_records.h"
#include "base/http_client.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace telvora {

// A 2xx answer whose envelope says success is not true: the service refused the request. The
// message is the service's own, when it gave one.
class AccountRefusedError : public AppError {
public:
    AccountRefusedError(ApiEnvelope envelope, QByteArray body);
    const ApiEnvelope &envelope() const { return m_envelope; }
    const QByteArray &body() const { return m_body; }

private:
    ApiEnvelope m_envelope;
    QByteArray m_body;
};

class ApiClientBase {
public:
    explicit ApiClientBase(AccountClientSettings settings = accountClientSettings());
    virtual ~ApiClientBase();
    ApiClientBase(const ApiClientBase &) = delete;
    ApiClientBase &operator=(const ApiClientBase &) = delete;

    const AccountClientSettings &settings() const { return m_settings; }

    // Accept, Accept-Language ("fr" or "en") and, when a stored user has a token, Authorization.
    static void addStandardHeaders(HttpRequest &request);

    // Sends `method` to the base address + `path` with the standard headers, taken at the call
    // (so a sign-out right after a call does not change what it sends). A JSON body gets its
    // content type. Throws the HttpClient's errors; a status outside 200-299 is HttpStatusError.
    QCoro::Task<HttpResponse> send(QByteArray method, QString path, std::optional<QByteArray> jsonBody,
                                   std::optional<int> totalLimitMs = std::nullopt);

    // Whether an envelope whose success is not true is a failure. The token refresh reads only
    // the token it was given, whatever success says.
    enum class SuccessCheck { refuse, ignore };

    // A POST whose answer is an envelope. A 2xx body that is not a JSON object throws TypeError;
    // an envelope whose success is not true throws AccountRefusedError, unless told to ignore it.
    QCoro::Task<ApiEnvelope> postForEnvelope(QString path, std::optional<QByteArray> jsonBody,
                                             SuccessCheck check = SuccessCheck::refuse);

private:
    AccountClientSettings m_settings;
    HttpClient m_http;
};

class AccountApiClient : public ApiClientBase {
public:
    using ApiClientBase::ApiClientBase;

    QCoro::Task<ApiEnvelope> login(const QString &email, const QString &password);
    // "register" of the service (a reserved word here).
    QCoro::Task<ApiEnvelope> registerAccount(const QString &name, const QString &email, const QString &password);
    // `name` is sent only when given; an empty one is sent as "".
    QCoro::Task<ApiEnvelope> googleAuth(const QString &idToken, const std::optional<QString> &name = std::nullopt);
    QCoro::Task<ApiEnvelope> checkGoogleAccount(const QString &idToken);
    // `current_password` is sent only when given.
    QCoro::Task<ApiEnvelope> changePassword(const std::optional<QString> &currentPassword, const QString &newPassword);
    QCoro::Task<ApiEnvelope> forgotPassword(const QString &email);
    QCoro::Task<ApiEnvelope> refreshToken();
    // The answer is not read; transport and status errors still reach an awaiting caller.
    QCoro::Task<void> logout();
};

// The account operations for holders and screens, forwarded to their own client unchanged.
class AccountService {
public:
    explicit AccountService(AccountClientSettings settings = accountClientSettings()) : m_client(std::move(settings)) {}

    AccountApiClient &client() { return m_client; }

    QCoro::Task<ApiEnvelope> login(const QString &email, const QString &password) { return m_client.login(email, password); }
    QCoro::Task<ApiEnvelope> registerAccount(const QString &name, const QString &email, const QString &password)
    {
        return m_client.registerAccount(name, email, password);
    }
    QCoro::Task<ApiEnvelope> googleAuth(const QString &idToken, const std::optional<QString> &name = std::nullopt)
    {
        return m_client.googleAuth(idToken, name);
    }
    QCoro::Task<ApiEnvelope> checkGoogleAccount(const QString &idToken) { return m_client.checkGoogleAccount(idToken); }
    QCoro::Task<ApiEnvelope> changePassword(const std::optional<QString> &currentPassword, const QString &newPassword)
    {
        return m_client.changePassword(currentPassword, newPassword);
    }
    QCoro::Task<ApiEnvelope> forgotPassword(const QString &email) { return m_client.forgotPassword(email); }
    QCoro::Task<ApiEnvelope> refreshToken() { return m_client.refreshToken(); }
    QCoro::Task<void> logout() { return m_client.logout(); }

private:
    AccountApiClient m_client;
};

// The text a screen shows for a failed request: the first message of the answer's `errors` (in
// the order the service wrote them), else its `message`; nothing for anything but a status
// error or a refusal whose body is a JSON object.
std::optional<QString> accountErrorText(const std::exception &error);
std::optional<QString> accountErrorText(const std::exception_ptr &error);

} // namespace telvora

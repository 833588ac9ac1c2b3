/*
 * Posts requests to the account service and turns the answers into envelopes or exceptions. Most
 * calls build a JSON body and go through postForEnvelope, which sends, parses and checks the
 * success flag; logout uses send directly because it ignores the answer's content. The stored user
 * is loaded for every request, so a newly stored token is used from the next call on.
 * accountErrorText works afterwards on the exceptions, taking the service's own wording from the
 * body they carry.
 */
#include "account/account_api_client.h"

#include "account/account_log.h"
#include "account/ordered_json.h"
#include "account/stored_user.h"
#include "shell/localization.h"

#include <QJsonDocument>

namespace telvora {

namespace {

QString refusalText(const ApiEnvelope &envelope)
{
    if (envelope.message && !envelope.message->isEmpty())
        return *envelope.message;
    return tx(QStringLiteral("The request was refused."), QStringLiteral("La demande a été refusée."));
}

QByteArray textBody(std::vector<OrderedJsonMember> members)
{
    return orderedJsonObject(std::move(members)).toJsonText();
}

OrderedJsonMember text(const char *key, const QString &value)
{
    return {QString::fromLatin1(key), OrderedJson::fromString(value)};
}

// An unparsable body, an array or a bare value all end in the same TypeError, which
// postForEnvelope also throws for a FormatError, so callers meet one type for a malformed answer.
QJsonObject envelopeObject(const HttpResponse &response)
{
    QJsonValue value = response.json;
    if (!response.isJson) {
        // The envelope is read whatever media type the service announced.
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
        value = error.error == QJsonParseError::NoError && document.isObject() ? QJsonValue(document.object()) : QJsonValue();
    }
    if (!value.isObject())
        throw TypeError(QStringLiteral("The answer is not a JSON object."));
    return value.toObject();
}

// Takes the first error in the order of the text, which QJsonObject would lose by sorting its
// keys: {"errors":{"name":["Missing"],"email":["Taken"]},"message":"Invalid"} yields "Missing". If
// the first entry is empty or no array, later ones are not tried and message is next.
std::optional<QString> errorTextOfBody(const QByteArray &body)
{
    const std::optional<OrderedJson> json = parseOrderedJson(body);
    if (!json || !json->isObject())
        return std::nullopt;
    if (const OrderedJson *errors = json->member(u"errors"); errors && errors->isObject() && !errors->members.empty()) {
        const OrderedJson &first = errors->members.front().value;
        if (first.isArray() && !first.items.empty())
            return first.items.front().textForm();
    }
    if (const OrderedJson *message = json->member(u"message"); message && message->isString() && !message->text.isEmpty())
        return message->text;
    return std::nullopt;
}

} // namespace

// The base class is initialised before the members, so refusalText reads the envelope before it is
// moved away.
AccountRefusedError::AccountRefusedError(ApiEnvelope envelope, QByteArray body)
    : AppError(refusalText(envelope)), m_envelope(std::move(envelope)), m_body(std::move(body))
{
}

// The options are read from m_settings, as the parameter has been moved from, so m_settings has to
// be declared before m_http in the class.
ApiClientBase::ApiClientBase(AccountClientSettings settings)
    : m_settings(std::move(settings)), m_http([this] {
          HttpClientOptions options;
          options.connectTimeoutMs = m_settings.connectTimeoutMs;
          options.receiveTimeoutMs = m_settings.receiveTimeoutMs;
          // A redirect is not followed, so the token and passwords are not sent on to another
          // address.
          options.redirects = RedirectPolicy::None;
          return options;
      }())
{
}

ApiClientBase::~ApiClientBase() = default;

void ApiClientBase::addStandardHeaders(HttpRequest &request)
{
    request.headers.emplaceBack("Accept", "application/json");
    request.headers.emplaceBack("Accept-Language", activeLanguageCode().toLatin1());
    const std::optional<AccountUser> user = loadStoredUser();
    if (user && user->token)
        request.headers.emplaceBack("Authorization", "Bearer " + user->token->toUtf8());
}

// Not a coroutine: the request is complete, headers included, before the task is returned. path is
// appended to baseUrl as it is, with no slash added between them.
QCoro::Task<HttpResponse> ApiClientBase::send(QByteArray method, QString path, std::optional<QByteArray> jsonBody,
                                              std::optional<int> totalLimitMs)
{
    HttpRequest request;
    request.url = m_settings.baseUrl + path;
    request.method = std::move(method);
    request.redirects = RedirectPolicy::None;
    request.totalLimitMs = totalLimitMs;
    addStandardHeaders(request);
    if (jsonBody) {
        request.headers.emplaceBack("Content-Type", "application/json");
        request.body = std::move(*jsonBody);
    }
    return m_http.send(std::move(request));
}

QCoro::Task<ApiEnvelope> ApiClientBase::postForEnvelope(QString path, std::optional<QByteArray> jsonBody,
                                                        SuccessCheck check)
{
    // Started before the first suspension, so the headers are those of the moment of the call.
    QCoro::Task<HttpResponse> sending = send("POST", std::move(path), std::move(jsonBody));
    HttpResponse response;
    try {
        // Other errors, such as HttpStatusError, pass through unchanged, so accountErrorText can
        // still read their body.
        response = co_await sending;
    } catch (const FormatError &) {
        throw TypeError(QStringLiteral("The answer is not a JSON object."));
    }
    ApiEnvelope envelope = ApiEnvelope::fromJson(envelopeObject(response));
    // With SuccessCheck::ignore a refusal comes back as an ordinary envelope, and the caller has
    // to look at success.
    if (check == SuccessCheck::refuse && !envelope.success)
        throw AccountRefusedError(std::move(envelope), response.body);
    co_return envelope;
}

// The references are used up while the body is built, before the task is returned, so the caller's
// strings need not outlive the call.
QCoro::Task<ApiEnvelope> AccountApiClient::login(const QString &email, const QString &password)
{
    return postForEnvelope(QStringLiteral("/login"), textBody({text("email", email), text("password", password)}));
}

QCoro::Task<ApiEnvelope> AccountApiClient::registerAccount(const QString &name, const QString &email, const QString &password)
{
    return postForEnvelope(QStringLiteral("/register"),
                           textBody({text("name", name), text("email", email), text("password", password)}));
}

QCoro::Task<ApiEnvelope> AccountApiClient::googleAuth(const QString &idToken, const std::optional<QString> &name)
{
    std::vector<OrderedJsonMember> body{text("id_token", idToken)};
    if (name)
        body.push_back(text("name", *name));
    return postForEnvelope(QStringLiteral("/auth/google"), textBody(std::move(body)));
}

QCoro::Task<ApiEnvelope> AccountApiClient::checkGoogleAccount(const QString &idToken)
{
    return postForEnvelope(QStringLiteral("/auth/google/check"), textBody({text("id_token", idToken)}));
}

QCoro::Task<ApiEnvelope> AccountApiClient::changePassword(const std::optional<QString> &currentPassword, const QString &newPassword)
{
    std::vector<OrderedJsonMember> body;
    if (currentPassword)
        body.push_back(text("current_password", *currentPassword));
    body.push_back(text("password", newPassword));
    // The same string again, so a mistyped password cannot be noticed from this pair.
    body.push_back(text("password_confirmation", newPassword));
    return postForEnvelope(QStringLiteral("/password"), textBody(std::move(body)));
}

QCoro::Task<ApiEnvelope> AccountApiClient::forgotPassword(const QString &email)
{
    return postForEnvelope(QStringLiteral("/password/forgot"), textBody({text("email", email)}));
}

// No body is sent; the token travels in the Authorization header.
QCoro::Task<ApiEnvelope> AccountApiClient::refreshToken()
{
    return postForEnvelope(QStringLiteral("/token/refresh"), std::nullopt, SuccessCheck::ignore);
}

// The token is read when send is called, before the first suspension, so the stored user may be
// cleared once the task has been returned. Errors other than FormatError still reach the caller.
QCoro::Task<void> AccountApiClient::logout()
{
    QCoro::Task<HttpResponse> sending = send("POST", QStringLiteral("/logout"), std::nullopt);
    try {
        co_await sending;
    } catch (const FormatError &) {
        // A body that does not parse is no failure: the answer is not read.
        qCDebug(lcAccount, "the sign-out answer is not JSON; it is not read");
    }
}

std::optional<QString> accountErrorText(const std::exception &error)
{
    if (const auto *status = dynamic_cast<const HttpStatusError *>(&error))
        return errorTextOfBody(status->body());
    if (const auto *refused = dynamic_cast<const AccountRefusedError *>(&error))
        return errorTextOfBody(refused->body());
    return std::nullopt;
}

// Rethrowing gives access to the exception behind the pointer. A null pointer, or an exception not
// derived from std::exception, gives none.
std::optional<QString> accountErrorText(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return accountErrorText(e);
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace telvora

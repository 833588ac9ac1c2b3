/*
 * Answers the account service's HTTP requests and a small copy of Google's sign-in out of tables
 * held in memory: users by lower-case e-mail, session tokens with the e-mail they belong to,
 * authorization codes and issued ID tokens. serveOn ties the paths to handlers, which read the
 * request, collect field errors and answer in English or French. A Google sign-in passes through
 * authorizePage, which issues a code, tokenExchange, which swaps it for an ID token, and then
 * googleCheck or googleAuth, which accept only ID tokens issued here.
 */
#include "telvora-demo/demo_account.h"

#include "telvora-demo/demo_http.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <utility>

namespace telvora::demo {

using test::HttpAnswer;
using test::HttpRequestRecord;

namespace {

constexpr const char *kApi = "/api/v1";

// Random text from the system's generator, fit for URLs: 32 bytes give 43 characters. bytes must
// be a multiple of 4, because fillRange() writes bytes / 4 words of 32 bits and would leave the
// rest unset.
QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Goes by the start of the header alone: "fr-CA,en" is French, "en,fr" is English.
bool frenchOf(const HttpRequestRecord &request)
{
    return request.header("Accept-Language").trimmed().toLower().startsWith("fr");
}

QString say(bool french, const char *en, const char *fr)
{
    return QString::fromUtf8(french ? fr : en);
}

QJsonObject userJson(const DemoAccountUser &user)
{
    return {{"id", user.id},
            {"name", user.name},
            {"email", user.email},
            {"is_admin", false},
            {"must_change_password", user.mustChangePassword}};
}

// data is sent even when it is null, while message is left out when empty, so a client must expect
// it to be absent.
HttpAnswer envelope(int status, bool success, const QString &message, const QJsonValue &data = QJsonValue::Null)
{
    QJsonObject body{{"success", success}, {"data", data}};
    if (!message.isEmpty())
        body.insert(QStringLiteral("message"), message);
    return HttpAnswer::json(QJsonDocument(body).toJson(QJsonDocument::Compact)).withStatus(status);
}

// 422 with the first message and every field's messages, in the order given.
HttpAnswer invalid(const QList<std::pair<QString, QString>> &errors)
{
    // QJsonObject sorts its keys; the first field must stay first, so the text is written by hand.
    QByteArray fields;
    // Each field may come once, or its key would appear twice in the object; the callers choose
    // one message per field.
    for (const auto &[field, message] : errors) {
        if (!fields.isEmpty())
            fields += ',';
        // Escapes a string by writing it as a one-element array and cutting the brackets off:
        // ["name"] becomes "name". The message keeps its array, which gives "name":["The name is
        // required."].
        fields += QJsonDocument(QJsonArray{field}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + ':' +
                  QJsonDocument(QJsonArray{message}).toJson(QJsonDocument::Compact);
    }
    const QByteArray message = QJsonDocument(QJsonArray{errors.first().second}).toJson(QJsonDocument::Compact);
    return HttpAnswer::json(R"({"success":false,"message":)" + message.mid(1).chopped(1) + R"(,"errors":{)" + fields +
                            "}}")
        .withStatus(422);
}

// The body as a JSON object, or nothing.
std::optional<QJsonObject> jsonBody(const HttpRequestRecord &request)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

HttpAnswer unreadable(bool french)
{
    return envelope(400, false, say(french, "The request body is not a JSON object.", "Le corps de la requête n’est pas un objet JSON."));
}

HttpAnswer unauthenticated(bool french)
{
    return envelope(401, false, say(french, "Unauthenticated.", "Non authentifié."));
}

// A missing key and a value that is not a string both read as empty, so the checks for required
// fields cover them too.
QString text(const QJsonObject &body, const char *key)
{
    return body.value(QLatin1String(key)).toString();
}

HttpAnswer page(int status, const QString &title, const QString &paragraph)
{
    const QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title.toHtmlEscaped().toUtf8() +
                            "</title></head><body style=\"font-family:sans-serif;padding:48px;max-width:720px\"><h1>" +
                            title.toHtmlEscaped().toUtf8() + "</h1><p>" + paragraph.toHtmlEscaped().toUtf8() +
                            "</p></body></html>";
    return HttpAnswer::bytes(html, "text/html; charset=utf-8").withStatus(status);
}

// Only a plain-http address on 127.0.0.1 may receive a code: anything else would send it away.
bool isLoopbackRedirect(const QString &uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    // port() is -1 when none is written, so the port has to be given. The host is compared as
    // text: localhost is refused, too.
    return url.isValid() && url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1") &&
           url.port() > 0 && url.userInfo().isEmpty() && !url.hasFragment();
}

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

DemoAccountService::DemoAccountService()
{
    addUser(QStringLiteral("Demo User"), QString::fromLatin1(kDemoEmail), QString::fromLatin1(kDemoPassword));
}

// The key is the address in lower case, so case makes no second account. insert() would replace a
// user with the same key, so registerAccount and googleAuth look the address up first. The
// reference points into m_users: use it before the next insertion.
DemoAccountUser &DemoAccountService::addUser(const QString &name, const QString &email, const QString &password)
{
    DemoAccountUser user{m_nextId++, name, email, password, false};
    return *m_users.insert(email.toLower(), user);
}

// Trims and lowers the address to match the lower-case keys, so " Demo@x " finds demo@x. Gives a
// pointer into m_users, through which the handlers change the stored user, or null.
DemoAccountUser *DemoAccountService::userByEmail(const QString &email)
{
    const auto found = m_users.find(email.trimmed().toLower());
    return found == m_users.end() ? nullptr : &found.value();
}

// Goes from the token to an address and from there to the user. Null stands for a missing header,
// another scheme or a token that is unknown, was refreshed away or logged out.
DemoAccountUser *DemoAccountService::bearer(const HttpRequestRecord &request)
{
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("Bearer "))
        return nullptr;
    const auto found = m_tokens.constFind(QString::fromLatin1(header.mid(7).trimmed()));
    return found == m_tokens.constEnd() ? nullptr : userByEmail(*found);
}

// Adds a token and leaves the user's earlier ones in force, so one account can be signed in on
// several devices.
HttpAnswer DemoAccountService::signedIn(const DemoAccountUser &user, bool french)
{
    const QString token = randomToken(32);
    m_tokens.insert(token, user.email.toLower());
    return envelope(200, true, say(french, "Signed in.", "Connecté."),
                    QJsonObject{{"user", userJson(user)}, {"token", token}});
}

// The routes keep this, so the service must live as long as the server can still answer.
void DemoAccountService::serveOn(test::HttpTestServer &server)
{
    const auto api = [&server, this](const char *method, const char *path, HttpAnswer (DemoAccountService::*handler)(const HttpRequestRecord &)) {
        server.routeBy(method, QByteArray(kApi) + path, [this, handler](const HttpRequestRecord &request) { return (this->*handler)(request); });
    };
    api("POST", "/login", &DemoAccountService::login);
    api("POST", "/register", &DemoAccountService::registerAccount);
    api("POST", "/auth/google", &DemoAccountService::googleAuth);
    api("POST", "/auth/google/check", &DemoAccountService::googleCheck);
    api("POST", "/password", &DemoAccountService::changePassword);
    api("POST", "/password/forgot", &DemoAccountService::forgotPassword);
    api("POST", "/token/refresh", &DemoAccountService::refreshToken);
    api("POST", "/logout", &DemoAccountService::logout);
    api("GET", "/me", &DemoAccountService::me);
    server.routeBy("GET", "/o/oauth2/v2/auth", [this](const HttpRequestRecord &r) { return authorizePage(r); });
    server.routeBy("POST", "/token", [this](const HttpRequestRecord &r) { return tokenExchange(r); });
    server.route("GET", "/conditions-utilisation",
                 page(200, QStringLiteral("Telvora – conditions d’utilisation / terms of use"),
                      QStringLiteral("Page de démonstration du service local. Demonstration page of the local stand-in.")));
    server.route("GET", "/politique-confidentialite",
                 page(200, QStringLiteral("Telvora – politique de confidentialité / privacy policy"),
                      QStringLiteral("Page de démonstration du service local. Demonstration page of the local stand-in.")));
}

HttpAnswer DemoAccountService::login(const HttpRequestRecord &request)
{
    const bool french = frenchOf(request);
    const std::optional<QJsonObject> body = jsonBody(request);
    if (!body)
        return unreadable(french);
    QList<std::pair<QString, QString>> errors;
    if (!text(*body, "email").contains(QLatin1Char('@')))
        errors.append({"email", say(french, "The email must be a valid email address.", "L’adresse e-mail n’est pas valide.")});
    if (text(*body, "password").isEmpty())
        errors.append({"password", say(french, "The password is required.", "Le mot de passe est obligatoire.")});
    if (!errors.isEmpty())
        return invalid(errors);
    // An unknown address, a wrong password and an account without a password get the same answer,
    // so it does not tell which addresses exist.
    DemoAccountUser *user = userByEmail(text(*body, "email"));
    if (!user || user->password.isEmpty() || user->password != text(*body, "password"))
        return envelope(401, false, say(french, "These credentials do not match our records.", "Ces identifiants ne correspondent à aucun compte."));
    return signedIn(*user, french);
}

HttpAnswer DemoAccountService::registerAccount(const HttpRequestRecord &request)
{
    const bool french = frenchOf(request);
    const std::optional<QJsonObject> body = jsonBody(request);
    if (!body)
        return unreadable(french);
    const QString name = text(*body, "name").trimmed();
    const QString email = text(*body, "email").trimmed();
    const QString password = text(*body, "password");
    // The order of these checks matters: the first error found becomes the answer's main message.
    // A blank name with a bad address and a short password gives "The name is required."
    QList<std::pair<QString, QString>> errors;
    if (name.isEmpty())
        errors.append({"name", say(french, "The name is required.", "Le nom est obligatoire.")});
    if (!email.contains(QLatin1Char('@')))
        errors.append({"email", say(french, "The email must be a valid email address.", "L’adresse e-mail n’est pas valide.")});
    else if (userByEmail(email))
        errors.append({"email", say(french, "This email is already in use.", "Cette adresse e-mail est déjà utilisée.")});
    if (password.size() < 8)
        errors.append({"password", say(french, "The password must be at least 8 characters.", "Le mot de passe doit comporter au moins 8 caractères.")});
    if (!errors.isEmpty())
        return invalid(errors);
    return signedIn(addUser(name, email, password), french);
}

// The shared first step of both Google calls. It returns the refusal to send, or nothing, and then
// body holds the request; on a refusal body is left as it was.
std::optional<HttpAnswer> DemoAccountService::refusedGoogleRequest(const HttpRequestRecord &request, QJsonObject &body) const
{
    const bool french = frenchOf(request);
    const std::optional<QJsonObject> read = jsonBody(request);
    if (!read)
        return unreadable(french);
    // Only a text that tokenExchange() issued is in this set, so a token from anywhere else is
    // refused without being decoded.
    if (!m_idTokens.contains(text(*read, "id_token")))
        return envelope(401, false, say(french, "Invalid Google token.", "Jeton Google invalide."));
    body = *read;
    return std::nullopt;
}

HttpAnswer DemoAccountService::googleCheck(const HttpRequestRecord &request)
{
    QJsonObject body;
    if (std::optional<HttpAnswer> refused = refusedGoogleRequest(request, body))
        return *refused;
    return envelope(200, true, QString(), QJsonObject{{"exists", userByEmail(QString::fromLatin1(kGoogleEmail)) != nullptr}});
}

HttpAnswer DemoAccountService::googleAuth(const HttpRequestRecord &request)
{
    const bool french = frenchOf(request);
    QJsonObject body;
    if (std::optional<HttpAnswer> refused = refusedGoogleRequest(request, body))
        return *refused;
    // An existing account is simply signed in, and a name sent along changes nothing.
    if (DemoAccountUser *user = userByEmail(QString::fromLatin1(kGoogleEmail)))
        return signedIn(*user, french);
    QString name = QString::fromUtf8(kGoogleName);
    // No name key keeps the name from Google, a blank one is refused, and any other replaces it,
    // trimmed.
    if (body.contains(QLatin1String("name"))) {
        name = text(body, "name").trimmed();
        if (name.isEmpty())
            return invalid({{"name", say(french, "The name is required.", "Le nom est obligatoire.")}});
    }
    // No password: this account signs in through Google only.
    return signedIn(addUser(name, QString::fromLatin1(kGoogleEmail), QString()), french);
}

HttpAnswer DemoAccountService::changePassword(const HttpRequestRecord &request)
{
    const bool french = frenchOf(request);
    DemoAccountUser *user = bearer(request);
    if (!user)
        return unauthenticated(french);
    const std::optional<QJsonObject> body = jsonBody(request);
    if (!body)
        return unreadable(french);
    const QString password = text(*body, "password");
    QList<std::pair<QString, QString>> errors;
    // Whether the key is present decides. If it is, it must match, even for a temporary password;
    // if it is not, the change passes only while the user is required to make one.
    if (body->contains(QLatin1String("current_password"))) {
        if (text(*body, "current_password") != user->password || user->password.isEmpty())
            errors.append({"current_password", say(french, "The current password is incorrect.", "Le mot de passe actuel est incorrect.")});
    } else if (!user->mustChangePassword) {
        errors.append({"current_password", say(french, "The current password is required.", "Le mot de passe actuel est obligatoire.")});
    }
    // The confirmation is compared only when the length is right, which keeps it at one message
    // for the field.
    if (password.size() < 8)
        errors.append({"password", say(french, "The password must be at least 8 characters.", "Le mot de passe doit comporter au moins 8 caractères.")});
    else if (text(*body, "password_confirmation") != password)
        errors.append({"password", say(french, "The password confirmation does not match.", "La confirmation du mot de passe ne correspond pas.")});
    if (!errors.isEmpty())
        return invalid(errors);
    // Written through the pointer into the stored user. The tokens are not touched, so the session
    // goes on, and with the flag down /me answers 200 again.
    user->password = password;
    user->mustChangePassword = false;
    return envelope(200, true, say(french, "Password changed.", "Mot de passe modifié."), QJsonObject{{"user", userJson(*user)}});
}

HttpAnswer DemoAccountService::forgotPassword(const HttpRequestRecord &request)
{
    const bool french = frenchOf(request);
    const std::optional<QJsonObject> body = jsonBody(request);
    if (!body)
        return unreadable(french);
    if (!text(*body, "email").contains(QLatin1Char('@')))
        return invalid({{"email", say(french, "The email must be a valid email address.", "L’adresse e-mail n’est pas valide.")}});
    // The old password stops working at once. Sessions already open keep their tokens, but /me
    // answers them with 403 until a new password is set. The answer below is the same whether or
    // not the account was found.
    if (DemoAccountUser *user = userByEmail(text(*body, "email"))) {
        user->password = QString::fromLatin1(kTemporaryPassword);
        user->mustChangePassword = true;
    }
    return envelope(200, true,
                    say(french, "If an account exists for this address, its temporary password is the one the stand-in printed when it started.",
                        "Si un compte existe pour cette adresse, son mot de passe temporaire est celui que le service local a affiché à son démarrage."));
}

HttpAnswer DemoAccountService::refreshToken(const HttpRequestRecord &request)
{
    const bool french = frenchOf(request);
    DemoAccountUser *user = bearer(request);
    if (!user)
        return unauthenticated(french);
    // The old token goes and a new one takes its place for the same address; any other session of
    // the user stays. user points into m_users, so changing m_tokens does not disturb it.
    m_tokens.remove(QString::fromLatin1(request.header("Authorization").mid(7).trimmed()));
    const QString token = randomToken(32);
    m_tokens.insert(token, user->email.toLower());
    return envelope(200, true, QString(), QJsonObject{{"token", token}});
}

HttpAnswer DemoAccountService::logout(const HttpRequestRecord &request)
{
    // Without a valid token there is nothing to remove, and the answer is still 200, so a second
    // logout does no harm.
    if (bearer(request))
        m_tokens.remove(QString::fromLatin1(request.header("Authorization").mid(7).trimmed()));
    return envelope(200, true, say(frenchOf(request), "Signed out.", "Déconnecté."));
}

HttpAnswer DemoAccountService::me(const HttpRequestRecord &request)
{
    const bool french = frenchOf(request);
    const DemoAccountUser *user = bearer(request);
    if (!user)
        return unauthenticated(french);
    if (user->mustChangePassword)
        return envelope(403, false, say(french, "The password must be changed first.", "Le mot de passe doit d’abord être changé."),
                        QJsonObject{{"reason", "password_change_required"}});
    return envelope(200, true, QString(), QJsonObject{{"user", userJson(*user)}});
}

HttpAnswer DemoAccountService::authorizePage(const HttpRequestRecord &request)
{
    const FormValues query = FormValues::parse(request.query);
    const QString redirect = query.value("redirect_uri");
    // Refusals are shown as a page here and not sent to the redirect address, which has not been
    // accepted yet at this point.
    if (query.value("response_type") != QLatin1String("code") || query.value("code_challenge_method") != QLatin1String("S256") ||
        query.value("code_challenge").isEmpty() || query.value("client_id").isEmpty())
        return page(400, QStringLiteral("Invalid request"), QStringLiteral("response_type=code, client_id, code_challenge and code_challenge_method=S256 are required."));
    if (!isLoopbackRedirect(redirect))
        return page(400, QStringLiteral("Invalid request"), QStringLiteral("redirect_uri must be http://127.0.0.1:<port>."));
    const QString code = randomToken(24);
    // The code is stored with the client, the address and the challenge it was asked for with;
    // tokenExchange() holds the second request against all three.
    m_codes.insert(code, {query.value("client_id"), redirect, query.value("code_challenge").toLatin1()});
    QUrl target(redirect);
    // Code and state are escaped first and StrictMode keeps them so: the state st+ate/1 goes out
    // as st%2Bate%2F1 and is read back with its plus sign.
    target.setQuery(QStringLiteral("code=") + QString::fromLatin1(QUrl::toPercentEncoding(code)) + QStringLiteral("&state=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(query.value("state"))),
                    QUrl::StrictMode);
    return HttpAnswer::bytes({}, "text/html").withStatus(302).withHeader("Location", target.toEncoded());
}

HttpAnswer DemoAccountService::tokenExchange(const HttpRequestRecord &request)
{
    const auto refuse = [](const char *error, const char *description) {
        return HttpAnswer::json(QJsonDocument(QJsonObject{{"error", error}, {"error_description", description}})
                                    .toJson(QJsonDocument::Compact))
            .withStatus(400);
    };
    const FormValues form = FormValues::parse(request.body);
    // Stands before the code is taken, so a wrong grant type does not use the code up.
    if (form.value("grant_type") != QLatin1String("authorization_code"))
        return refuse("unsupported_grant_type", "grant_type must be authorization_code");
    // A code is used once, whatever the outcome.
    const std::optional<Authorization> granted = m_codes.contains(form.value("code"))
                                                     ? std::optional(m_codes.take(form.value("code")))
                                                     : std::nullopt;
    if (!granted)
        return refuse("invalid_grant", "Unknown or already used code.");
    if (form.value("redirect_uri") != granted->redirectUri || form.value("client_id") != granted->clientId)
        return refuse("invalid_grant", "redirect_uri or client_id differ from the authorization request.");
    if (base64Url(QCryptographicHash::hash(form.value("code_verifier").toLatin1(), QCryptographicHash::Sha256)) !=
        granted->challenge)
        return refuse("invalid_grant", "The code verifier does not match the challenge.");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Valid for an hour: iat 1000 would give exp 4600. aud is the client the code was asked for,
    // taken from the stored request.
    const QJsonObject payload{{"iss", "telvora-demo"},
                              {"aud", granted->clientId},
                              {"sub", "demo-google-1"},
                              {"email", kGoogleEmail},
                              {"email_verified", true},
                              {"name", QString::fromUtf8(kGoogleName)},
                              {"iat", now},
                              {"exp", now + 3600}};
    // Three parts joined by dots, as a JWT has. The last is random text, not a signature, and
    // makes two tokens of the same second differ.
    const QString idToken = QString::fromLatin1(base64Url(R"({"alg":"none","typ":"JWT"})") + '.' +
                                                base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + '.' +
                                                base64Url(randomToken(16).toLatin1()));
    // Kept, as googleCheck() and googleAuth() accept what is in this set. They do not remove it,
    // so one token serves the check and the sign-in that follows.
    m_idTokens.insert(idToken);
    return HttpAnswer::json(QJsonDocument(QJsonObject{{"access_token", randomToken(24)},
                                                      {"expires_in", 3599},
                                                      {"scope", "openid email profile"},
                                                      {"token_type", "Bearer"},
                                                      {"id_token", idToken}})
                                .toJson(QJsonDocument::Compact));
}

} // namespace telvora::demo

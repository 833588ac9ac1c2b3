/*
 * Runs a browser-based Google sign-in from start to finish and supplies the encoding and decoding
 * it needs. signInWithGoogle() makes the one-time secrets, starts a local server, opens the
 * browser on the authorization URL and suspends until the redirect arrives. It then answers the
 * browser and hands the code, the verifier and the redirect address to exchangeGoogleCode(), which
 * posts them and reads the account out of the reply. The redirect address and the verifier must be
 * the same values in both halves of the flow. An empty result means that no code or no ID token
 * came back; other failures are thrown.
 */
#include "account/google_sign_in.h"

#include "account/account_log.h"
#include "account/loopback_server.h"
#include "base/http_client.h"
#include "shell/localization.h"
#include "shell/ui/display_elements.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QStringDecoder>

namespace telvora {

namespace {

// Unlike QString::fromUtf8(), which replaces bad bytes, this gives none on any invalid sequence,
// so damaged text is never taken for real content.
std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object and the conversion to QString does the decoding, so
    // hasError() means something only after this line; with auto here it would be asked too early.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A missing key and a value of another type both give none, while an empty string is kept as a
// value.
std::optional<QString> textField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// The first pair with the name wins when it is repeated. Since an absent name and an empty value
// both return an empty string, a caller that must tell them apart passes found.
QString valueOf(const QList<std::pair<QString, QString>> &pairs, const QString &key, bool *found = nullptr)
{
    for (const auto &[name, value] : pairs) {
        if (name == key) {
            if (found)
                *found = true;
            return value;
        }
    }
    if (found)
        *found = false;
    return {};
}

// Builds the error without throwing it; the caller throws. The text is chosen at the moment of the
// failure, by tx().
GoogleSignInError timedOutAtGoogle()
{
    return GoogleSignInError(
        tx(QStringLiteral("Couldn't reach Google (timed out). Check your internet connection or any proxy/firewall."),
           QStringLiteral("Connexion à Google impossible (délai dépassé). Vérifiez votre connexion internet ou un éventuel proxy/pare-feu.")));
}

} // namespace

QString readableExcerpt(const QString &text)
{
    // simplified() turns line breaks and runs of whitespace into single spaces, so the cut below
    // counts only what is shown. A longer text ends up as 300 characters plus the ellipsis.
    QString line = text.simplified();
    if (line.size() > kShownExcerptChars)
        line = line.left(kShownExcerptChars) + QChar(0x2026);
    return line;
}

GoogleSignInError::GoogleSignInError(const QString &reason) : StateError(reason) {}

QByteArray base64UrlEncode(const QByteArray &bytes)
{
    // Qt keeps the trailing "=" by default; callers that need the bare form strip it themselves.
    return bytes.toBase64(QByteArray::Base64UrlEncoding);
}

// The length of the result follows from the byte count: 32 bytes encode to 44 characters with one
// "=", leaving 43, and 16 bytes encode to 24 with two, leaving 22. PKCE asks for a verifier of at
// least 43 characters, so 32 bytes is the smallest count that serves for one.
QString randomUrlSafeString(int byteCount)
{
    // The buffer may start uninitialized because the loop overwrites each byte; bounded(256)
    // yields 0 to 255.
    QByteArray bytes(byteCount, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(base64UrlEncode(bytes).replace('=', QByteArray()));
}

QString pkceChallenge(const QString &verifier)
{
    // The hash is taken over the verifier's text, not over the random bytes behind it, because the
    // text is what the token endpoint receives and hashes again.
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(base64UrlEncode(digest).replace('=', QByteArray()));
}

// Works on UTF-8 bytes, not characters, so "é" becomes %C3%A9. A literal "+" becomes %2B, which
// keeps it distinct from an encoded space.
QByteArray formEncode(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        // Bytes from 0x80 up would be negative in a signed char and give wrong hex digits below.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
            u == '_' || u == '~')
            out += c;
        else if (u == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

// Keeps the order of the pairs and repeats duplicates. Separators are added after encoding, so an
// "&" or "=" inside a value cannot be mistaken for one.
QByteArray formEncodePairs(const QList<std::pair<QString, QString>> &pairs)
{
    QByteArray out;
    for (const auto &[name, value] : pairs) {
        if (!out.isEmpty())
            out += '&';
        out += formEncode(name) + '=' + formEncode(value);
    }
    return out;
}

QList<std::pair<QString, QString>> formDecodePairs(const QByteArray &encoded)
{
    QList<std::pair<QString, QString>> pairs;
    const auto decode = [](QByteArray part) {
        // This must come before percent decoding: "a%2Bb+c" has to give "a+b c", and the other
        // order would turn the escaped plus into a space too.
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    // Splitting happens on the raw bytes, so an escaped "&" or "=" stays inside its value. Empty
    // items, as in "a=1&&b=2", are skipped.
    for (const QByteArray &item : encoded.split('&')) {
        if (item.isEmpty())
            continue;
        // Only the first "=" separates: "a=b=c" gives "a" and "b=c". An item without one becomes a
        // name with an empty value.
        const qsizetype equals = item.indexOf('=');
        pairs.append(equals < 0 ? std::pair(decode(item), QString())
                                : std::pair(decode(item.left(equals)), decode(item.mid(equals + 1))));
    }
    return pairs;
}

QUrl googleAuthorizationUrl(const GoogleSignInSettings &settings, const QString &redirectUri,
                            const QString &challenge, const QString &state)
{
    // The challenge goes out here while the verifier stays in the program until the exchange,
    // which is how the endpoint can tell that both come from the same client. The state comes back
    // in the redirect and is compared there.
    const QByteArray query = formEncodePairs({{QStringLiteral("client_id"), settings.clientId},
                                              {QStringLiteral("redirect_uri"), redirectUri},
                                              {QStringLiteral("response_type"), QStringLiteral("code")},
                                              {QStringLiteral("scope"), QStringLiteral("openid email profile")},
                                              {QStringLiteral("code_challenge"), challenge},
                                              {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                                              {QStringLiteral("state"), state},
                                              {QStringLiteral("prompt"), QStringLiteral("select_account")}});
    // The query is already percent-encoded, so it is passed through fromEncoded(); StrictMode
    // yields an invalid URL for a malformed origin rather than repairing it.
    return QUrl::fromEncoded(settings.authorizationOrigin.toUtf8() + "/o/oauth2/v2/auth?" + query, QUrl::StrictMode);
}

namespace {

// The message is inserted as HTML without escaping, so it must be ready-made markup or plain text
// free of special characters; the callers pass fixed texts. The bytes are UTF-8 to match the
// charset declared in the page.
QByteArray oauthPage(const QString &message)
{
    const QString language = activeLanguageCode() == QLatin1String("fr") ? QStringLiteral("fr") : QStringLiteral("en");
    return (QStringLiteral("<!DOCTYPE html><html lang=\"") + language +
            QStringLiteral("\"><head><meta charset=\"utf-8\"><title>Telvora</title></head>"
                           "<body style=\"font-family:sans-serif;text-align:center;padding:48px;\"><p>") +
            message + QStringLiteral("</p></body></html>"))
        .toUtf8();
}

} // namespace

QByteArray oauthResultPage(bool signedIn)
{
    return oauthPage(signedIn ? tx(QStringLiteral("Signed in. You can close this window and go back to Telvora."),
                                   QStringLiteral("Connexion réussie. Vous pouvez fermer cette fenêtre et revenir à Telvora."))
                              : tx(QStringLiteral("Sign-in cancelled. You can close this window."),
                                   QStringLiteral("Connexion annulée. Vous pouvez fermer cette fenêtre.")));
}

QByteArray oauthRefusedPage()
{
    return oauthPage(tx(QStringLiteral("This request doesn't belong to a sign-in in progress. You can close this window."),
                        QStringLiteral("Cette demande ne correspond à aucune connexion en cours. Vous pouvez fermer "
                                       "cette fenêtre.")));
}

// Decodes the middle of the three dot-separated parts and does not verify the signature. Wrong
// part count, bad base64, invalid UTF-8, bad JSON and a payload that is not an object all give
// none.
std::optional<QJsonObject> decodeJwtPayload(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    QByteArray middle = parts.at(1).toLatin1();
    // Tokens carry base64url without padding, so it is restored to a multiple of four: a part of 6
    // characters gets two "=".
    while (middle.size() % 4 != 0)
        middle += '=';
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(middle, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const std::optional<QString> text = strictUtf8(*decoded);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Parameters are taken by value because the coroutine outlives the call that starts it, and
// references could dangle across the await.
QCoro::Task<std::optional<GoogleAccount>> exchangeGoogleCode(QString code, QString redirectUri, QString verifier,
                                                              GoogleSignInSettings settings)
{
    HttpClientOptions options;
    options.connectTimeoutMs = settings.exchangeWaitMs;
    options.receiveTimeoutMs = settings.exchangeWaitMs;
    // A redirect is not followed, so the form with the code and the client secret is not sent on
    // to another address.
    options.redirects = RedirectPolicy::None;
    HttpClient http(options);

    HttpRequest request;
    request.url = settings.tokenOrigin + QStringLiteral("/token");
    request.method = "POST";
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/x-www-form-urlencoded"));
    request.headers.append(std::pair<QByteArray, QByteArray>("Accept", "application/json"));
    request.body = formEncodePairs({{QStringLiteral("client_id"), settings.clientId},
                                    {QStringLiteral("client_secret"), settings.clientSecret},
                                    {QStringLiteral("code"), code},
                                    {QStringLiteral("code_verifier"), verifier},
                                    {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                    {QStringLiteral("redirect_uri"), redirectUri}});
    // Caps the request as a whole: with the default wait of 20 000 ms this is 60 000 ms.
    request.totalLimitMs = 3 * settings.exchangeWaitMs;

    int status = 0;
    QByteArray body;
    try {
        QCoro::Task<HttpResponse> sending = http.send(std::move(request));
        const HttpResponse response = co_await sending;
        status = response.status;
        body = response.body;
    } catch (const HttpStatusError &e) {
        // An error status that arrives as an exception is folded back into status and body, so the
        // one check below reports it with the server's own text. Exceptions other than this and
        // the timeout pass through to the caller.
        status = e.status();
        body = e.body();
    } catch (const HttpTimeoutError &) {
        throw timedOutAtGoogle();
    }
    const std::optional<QString> text = strictUtf8(body);
    if (!text)
        throw FormatError(QStringLiteral("The token endpoint's answer is not UTF-8 text."));
    if (status != 200)
        throw GoogleSignInError(tx(QStringLiteral("OAuth code exchange failed: "), QStringLiteral("Échange du code OAuth échoué : ")) +
                                readableExcerpt(*text));

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(QStringLiteral("The token endpoint's answer is not JSON."));
    if (!document.isObject())
        throw TypeError(QStringLiteral("The token endpoint's answer is not an object."));
    const QJsonValue idToken = document.object().value(QStringLiteral("id_token"));
    // An answer without an ID token is a normal empty result, whereas a token of the wrong type is
    // a broken answer and throws.
    if (idToken.isUndefined() || idToken.isNull())
        co_return std::nullopt;
    if (!idToken.isString())
        throw TypeError(QStringLiteral("The token endpoint's id_token is not a text."));

    GoogleAccount account;
    account.idToken = idToken.toString();
    // An undecodable payload does not fail the sign-in: the token is still returned, with name and
    // email left empty.
    if (const std::optional<QJsonObject> payload = decodeJwtPayload(account.idToken)) {
        account.name = textField(*payload, QStringLiteral("name"));
        account.email = textField(*payload, QStringLiteral("email"));
    }
    co_return account;
}

QCoro::Task<std::optional<GoogleAccount>> signInWithGoogle(GoogleSignInSettings settings)
{
    if (!settings.configured())
        throw GoogleSignInError(tx(QStringLiteral("Google sign-in is not set up in this build."),
                                   QStringLiteral("La connexion Google n'est pas configurée dans cette version.")));
    // Both values are made anew for each attempt, so a redirect left over from an earlier one does
    // not match this state.
    const QString verifier = randomUrlSafeString(32);
    const QString challenge = pkceChallenge(verifier);
    const QString state = randomUrlSafeString(16);

    LoopbackRedirectServer server;
    // Listening has to come first, since the port in the redirect address is known only
    // afterwards.
    server.listen();
    const QString redirectUri = QStringLiteral("http://127.0.0.1:") + QString::number(server.port());

    // Only the redirect that carries this sign-in's state ends the wait: a request from anyone
    // else who found the port is refused and the wait goes on.
    server.setRequestCheck(
        [state](const QByteArray &query) {
            // hasState keeps a query without any state apart from one whose state is empty.
            bool hasState = false;
            return valueOf(formDecodePairs(query), QStringLiteral("state"), &hasState) == state && hasState;
        },
        oauthRefusedPage());

    // The server is listening and its check is set by now, so even an immediate redirect is
    // handled. If this throws, the server's destructor closes the listener.
    if (!launchExternal(googleAuthorizationUrl(settings, redirectUri, challenge, state)))
        throw GoogleSignInError(tx(QStringLiteral("No browser could be opened."), QStringLiteral("Aucun navigateur n'a pu être ouvert.")));

    QCoro::Task<std::optional<QByteArray>> waiting = server.waitForRedirect(settings.redirectWaitMs);
    const std::optional<QByteArray> query = co_await waiting;
    if (!query) {
        server.close();
        throw GoogleRedirectTimeoutError(tx(QStringLiteral("No answer from the browser within 180 seconds."),
                                            QStringLiteral("Aucune réponse du navigateur en 180 secondes.")));
    }
    bool hasCode = false;
    // A redirect that passed the state check may still carry no code, for example when the user
    // refused consent; that ends as a cancellation, not as an error.
    const QString code = valueOf(formDecodePairs(*query), QStringLiteral("code"), &hasCode);

    // The browser gets its page before the exchange starts, so the page reports only that a code
    // arrived; the exchange can still fail afterwards.
    QCoro::Task<void> answering = server.answer(oauthResultPage(hasCode));
    co_await answering;
    server.close();

    if (!hasCode) {
        qCDebug(lcAccount, "the Google redirect carried no code; sign-in cancelled");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<GoogleAccount>> exchange = exchangeGoogleCode(code, redirectUri, verifier, settings);
    co_return co_await exchange;
}

} // namespace telvora

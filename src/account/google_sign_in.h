#pragma once
// Google sign-in for an installed application: the authorization-code flow with PKCE. The
// browser is sent to the authorization page; the redirect comes back to a one-shot HTTP server
// of ours on 127.0.0.1; the code is exchanged at the token endpoint for the ID token, which
// the account service checks. The verifier, the code and the tokens are never logged.

#include "base/errors.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace telvora {

struct GoogleAccount {
    QString idToken; // as Google returned it; never shown or logged
    std::optional<QString> name;
    std::optional<QString> email;
    bool operator==(const GoogleAccount &) const = default;
};

struct GoogleSignInSettings {
    QString clientId;
    QString clientSecret; // never shown or logged
    // Origins (scheme, host, port) of the authorization and token endpoints; the paths are fixed.
    QString authorizationOrigin;
    QString tokenOrigin;
    int redirectWaitMs = 180'000;
    // Each of the exchange's three waits (connection, answer, body).
    int exchangeWaitMs = 20'000;

    bool configured() const
    {
        return !clientId.isEmpty() && !authorizationOrigin.isEmpty() && !tokenOrigin.isEmpty();
    }
};

// The build's settings, unless a test replaced them.
GoogleSignInSettings googleSignInSettings();
void setGoogleSignInSettingsForTests(const std::optional<GoogleSignInSettings> &settings);

// The flow's own failures, in the user's language: shown after the screen's "Google sign-in
// failed. " as they stand.
class GoogleSignInError : public StateError {
public:
    explicit GoogleSignInError(const QString &reason);
};

// No redirect reached the loopback server in time.
class GoogleRedirectTimeoutError : public AppError {
public:
    using AppError::AppError;
};

// Outside text (a server's message or body) as one line cut to a readable length.
inline constexpr qsizetype kShownExcerptChars = 300;
QString readableExcerpt(const QString &text);

// base64url with padding.
QByteArray base64UrlEncode(const QByteArray &bytes);
// n bytes of the system's secure generator, base64url without "=".
QString randomUrlSafeString(int byteCount);
// The S256 challenge of a verifier.
QString pkceChallenge(const QString &verifier);

// A form value: unreserved characters raw, a space as "+", everything else %XX.
QByteArray formEncode(const QString &text);
QByteArray formEncodePairs(const QList<std::pair<QString, QString>> &pairs);
// Pairs of a query or form body: "+" is a space, then percent escapes are decoded.
QList<std::pair<QString, QString>> formDecodePairs(const QByteArray &encoded);

QUrl googleAuthorizationUrl(const GoogleSignInSettings &settings, const QString &redirectUri,
                            const QString &challenge, const QString &state);

// The page answered to the browser, in the interface's language.
QByteArray oauthResultPage(bool signedIn);
// The page of a request to the loopback server that is not this sign-in's redirect.
QByteArray oauthRefusedPage();

// The payload of a JSON web token, or none.
std::optional<QJsonObject> decodeJwtPayload(const QString &token);

// Exchanges the code at the token endpoint; none when the answer holds no ID token.
QCoro::Task<std::optional<GoogleAccount>> exchangeGoogleCode(QString code, QString redirectUri, QString verifier,
                                                              GoogleSignInSettings settings);

// The whole flow: none when the user cancelled or Google gave no ID token.
QCoro::Task<std::optional<GoogleAccount>> signInWithGoogle(GoogleSignInSettings settings = googleSignInSettings());

} // namespace telvora

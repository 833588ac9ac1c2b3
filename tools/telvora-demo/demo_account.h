#pragma once
// The stand-in account service (under /api/v1), its web pages, and the two Google endpoints of
// the loopback sign-in (authorization page and token exchange). Users and tokens live in memory.

#include "support/http_test_server.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace telvora::demo {

struct DemoAccountUser {
    qint64 id = 0;
    QString name;
    QString email;
    QString password;
    bool mustChangePassword = false;
};

class DemoAccountService {
public:
    static constexpr const char *kDemoEmail = "demo@telvora.test";
    static constexpr const char *kDemoPassword = "telvora-demo";
    // What a forgotten-password request sets (nothing can be mailed from here).
    static constexpr const char *kTemporaryPassword = "temporary-1";
    // The Google identity every sign-in through the stand-in's authorization page gets.
    static constexpr const char *kGoogleEmail = "google.demo@telvora.test";
    static constexpr const char *kGoogleName = "Camille Demo";

    DemoAccountService();

    // Serves everything on the server (its routes are added).
    void serveOn(test::HttpTestServer &server);

private:
    struct Authorization {
        QString clientId;
        QString redirectUri;
        QByteArray challenge;
    };

    test::HttpAnswer login(const test::HttpRequestRecord &request);
    test::HttpAnswer registerAccount(const test::HttpRequestRecord &request);
    test::HttpAnswer googleAuth(const test::HttpRequestRecord &request);
    test::HttpAnswer googleCheck(const test::HttpRequestRecord &request);
    test::HttpAnswer changePassword(const test::HttpRequestRecord &request);
    test::HttpAnswer forgotPassword(const test::HttpRequestRecord &request);
    test::HttpAnswer refreshToken(const test::HttpRequestRecord &request);
    test::HttpAnswer logout(const test::HttpRequestRecord &request);
    test::HttpAnswer me(const test::HttpRequestRecord &request);
    test::HttpAnswer authorizePage(const test::HttpRequestRecord &request);
    test::HttpAnswer tokenExchange(const test::HttpRequestRecord &request);

    // Reads a request that must carry an ID token this stand-in issued: the answer refusing it,
    // or nothing with `body` filled.
    std::optional<test::HttpAnswer> refusedGoogleRequest(const test::HttpRequestRecord &request, QJsonObject &body) const;
    DemoAccountUser *bearer(const test::HttpRequestRecord &request);
    DemoAccountUser *userByEmail(const QString &email);
    DemoAccountUser &addUser(const QString &name, const QString &email, const QString &password);
    test::HttpAnswer signedIn(const DemoAccountUser &user, bool french);

    QHash<QString, DemoAccountUser> m_users; // by e-mail, lower case
    QHash<QString, QString> m_tokens;        // token -> e-mail
    QHash<QString, Authorization> m_codes;   // authorization code -> its request, used once
    QSet<QString> m_idTokens;                // ID tokens this stand-in issued
    qint64 m_nextId = 1;
};

} // namespace telvora::demo

/*
 * Runs the Google sign-in against a local HTTP server, with a fake browser behind the
 * external-launcher hook. The sign-in hands its authorization address to that browser, which takes
 * the state and the redirect address out of it and calls the loopback listener. An accepted
 * redirect leads to a POST on the server's token route, and the fixture keeps that request for the
 * checks. The redirect query and the token reply must be set before run(), which drives the
 * sign-in and then waits for the browser to finish. Two tables cover the redirect and the token
 * exchange case by case.
 */
#include "account/google_sign_in.h"
#include "account_fixture.h"
#include "base/http_client.h"
#include "shell/ui/display_elements.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>

namespace telvora::test {
namespace {

using Pairs = QList<std::pair<QString, QString>>;

// Base64url without padding, the form a JWT segment takes: `{}` becomes `e30`, not `e30=`.
QString jwtPart(const QByteArray &json)
{
    return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Joins three segments with dots. The last is only the encoded word "signature", not one computed
// from the payload, so the token serves for reading its payload and nothing more.
QString idTokenFor(const QByteArray &payload)
{
    return jwtPart(R"({"alg":"RS256"})") + '.' + jwtPart(payload) + '.' + jwtPart("signature");
}

// A browser that reads the authorization address, first asks the loopback server for another
// path, then sends the forged requests of another local program, then follows the redirect
// the test chose (built from the address's own state).
class FakeBrowser {
public:
    // Gives the redirect's query from the address's state.
    std::function<QByteArray(const QString &state)> redirectQuery;
    // Queries sent to the redirect address before the redirect, each on its own.
    QList<QByteArray> forgedQueries;
    // When false, the launcher call still records the address but reports failure and starts no
    // visit, so `done` stays false.
    bool opens = true;

    QUrl opened;
    Pairs parameters;
    // The query as it was sent, still encoded. Tests need it to check escaping, which `parameters`
    // has lost by decoding.
    QByteArray rawQuery;
    // Stays 0 unless the stray request is answered with an HTTP error status.
    int strayStatus = 0;
    // Status and page of each forged request, then of the redirect.
    QList<std::pair<int, QByteArray>> answers;
    // Body of the last answer, which is the real redirect's because that request is sent last.
    QByteArray page;
    // Set as the visit's last step, so once it is true `answers` and `page` are complete.
    bool done = false;

    // Records the address before looking at `opens`, so a refused launch can be inspected too. It
    // returns without waiting for the visit: the sign-in must get control back to serve the
    // requests the visit sends.
    bool operator()(const QUrl &url)
    {
        opened = url;
        rawQuery = url.query(QUrl::FullyEncoded).toLatin1();
        parameters = formDecodePairs(rawQuery);
        if (!opens)
            return false;
        QString state;
        QString redirect;
        for (const auto &[name, value] : parameters) {
            if (name == QLatin1String("state"))
                state = value;
            if (name == QLatin1String("redirect_uri"))
                redirect = value;
        }
        // The task is not kept. A QCoro task starts at once and goes on from the event loop after
        // its handle is gone; the `done` flag is what tells run() that it ended.
        visit(this, redirect, redirectQuery(state));
        return true;
    }

private:
    // The strings are taken by value because the coroutine outlives the call that started it.
    // `self` is a plain pointer, so the browser object must stay in place until `done` is set.
    static QCoro::Task<void> visit(FakeBrowser *self, QString redirect, QByteArray query)
    {
        HttpClient http;
        try {
            // The listener is expected to turn this path away without ending the sign-in.
            // HttpClient reports an error status by throwing, which is why the status is read in
            // the handler.
            QCoro::Task<HttpResponse> stray = http.get(redirect + QStringLiteral("/favicon.ico"));
            co_await stray;
        } catch (const HttpStatusError &e) {
            self->strayStatus = e.status();
        }
        // One request at a time, the forged ones first and the chosen redirect last, so the
        // entries of `answers` stand in the order of sending.
        for (const QByteArray &q : self->forgedQueries + QList<QByteArray>{query}) {
            try {
                HttpRequest request;
                request.url = redirect + QStringLiteral("/?") + QString::fromLatin1(q);
                QCoro::Task<HttpResponse> following = http.send(request);
                const HttpResponse response = co_await following;
                self->answers.append({response.status, response.body});
            } catch (const HttpStatusError &e) {
                // A refusal arrives as an exception; its status and body are kept so that tests
                // can compare the 400 page like a normal one.
                self->answers.append({e.status(), e.body()});
            } catch (...) {
                // A request that got no HTTP answer is noted as status 0 with an empty body. That
                // keeps one entry per request, so last() below has something to return.
                self->answers.append(std::pair<int, QByteArray>(0, QByteArray()));
            }
        }
        self->page = self->answers.last().second;
        self->done = true;
    }
};

// Points both the authorization and the token origin at the test server and routes launched
// addresses to `browser`, so no real browser is needed.
class GoogleSignIn : public AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        setCurrentLanguageCode(QStringLiteral("en"));
        // The space is deliberate test input: it must show up as `client+1.apps` in the encoded
        // query.
        settings.clientId = QStringLiteral("client 1.apps");
        settings.clientSecret = QStringLiteral("fake-secret");
        settings.authorizationOrigin = settings.tokenOrigin = origin();
        settings.redirectWaitMs = 3'000;
        // Well below the 2,000 ms delay of the "stalled" row in TokenAnswerTable, so that row ends
        // in a timeout and not in an answer.
        settings.exchangeWaitMs = 300;
        // The lambda calls the fixture's own `browser`. Passing the object itself would store a
        // copy in the std::function, and the tests would look at records that never fill.
        setExternalLauncherForTests([this](const QUrl &url) { return browser(url); });
    }
    void TearDown() override
    {
        // The launcher captured `this`, so it has to be taken out before the fixture is destroyed.
        setExternalLauncherForTests({});
        AccountTest::TearDown();
    }

    // Drops the trailing slash, so that a path beginning with a slash can be appended without
    // doubling it.
    QString origin() const { return server.url("/").toString().chopped(1); }

    // The token endpoint: checks what a token endpoint would, then answers `reply`.
    void tokenEndpoint(const HttpAnswer &reply)
    {
        // The request is stored before the reply goes out, so an empty `tokenRequest` means the
        // endpoint was not called. The tables register the route again for each case, and the
        // latest reply has to win.
        server.routeBy("POST", "/token", [this, reply](const HttpRequestRecord &request) {
            tokenRequest = request;
            return reply;
        });
    }

    // Returns the first value under the name, or a null string if the name is absent.
    QString parameter(const Pairs &pairs, const char *name) const
    {
        for (const auto &[key, value] : pairs)
            if (key == QLatin1String(name))
                return value;
        return {};
    }

    // Turns an AppError into its message, so a test can compare account and message side by side.
    // A refusal by the user gives neither: no account and an empty message.
    std::pair<std::optional<GoogleAccount>, QString> run()
    {
        std::optional<GoogleAccount> account;
        QString error;
        try {
            account = runTask(signInWithGoogle(settings));
        } catch (const AppError &e) {
            error = e.message();
        }
        // The sign-in may return before the browser has read its page, so the visit is waited for
        // as well. With `opens` false no visit will come, and the wait ends at once.
        pumpUntil([this] { return browser.done || !browser.opens; }, 3'000);
        return {account, error};
    }

    GoogleSignInSettings settings;
    FakeBrowser browser;
    std::optional<HttpRequestRecord> tokenRequest;
};

} // namespace

TEST_F(GoogleSignIn, ChallengeIsTheS256OfTheVerifierAndRandomTextsAreUrlSafe)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // Without padding, n bytes take 8n/6 characters, rounded up: 32 bytes are 256 bits and give
    // 43, 16 bytes are 128 bits and give 22.
    for (const auto &[bytes, length] : {std::pair(32, 43), std::pair(16, 22)}) {
        const QString text = randomUrlSafeString(bytes);
        EXPECT_EQ(text.size(), length);
        EXPECT_TRUE(urlSafe.match(text).hasMatch()) << text.toStdString();
        EXPECT_NE(text, randomUrlSafeString(bytes));
    }
    // The bits of fb ff split into 62, 63 and 60, which are `-`, `_` and `8`. The two bytes cover
    // both characters that differ from plain base64, and show that this encoder keeps the padding.
    EXPECT_EQ(base64UrlEncode("\xfb\xff"), QByteArray("-_8="));
}

// The browser sees the parameters in order and form-encoded, never the verifier; the token
// endpoint gets the verifier whose S256 is the challenge and the very same redirect address.
TEST_F(GoogleSignIn, GoodRedirectIsExchangedForTheAccount)
{
    // The code holds both an escaped slash and a plus sign. It must be decoded once, to `4/0Ab c`,
    // before it is encoded again for the token request.
    browser.redirectQuery = [](const QString &state) { return "code=4%2F0Ab+c&state=" + formEncode(state); };
    tokenEndpoint(HttpAnswer::json("{\"access_token\":\"a\",\"id_token\":\"" +
                                   idTokenFor(R"({"name":"Zoé Martin","email":"zoe@example.org"})").toLatin1() + "\"}"));

    const auto [account, error] = run();
    ASSERT_TRUE(account) << error.toStdString();
    EXPECT_EQ(account->name, QStringLiteral("Zoé Martin"));
    EXPECT_EQ(account->email, QStringLiteral("zoe@example.org"));

    EXPECT_EQ(browser.opened.path(), QStringLiteral("/o/oauth2/v2/auth"));
    QStringList names;
    for (const auto &[name, value] : browser.parameters)
        names << name;
    EXPECT_EQ(names, QStringList({"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                  "code_challenge_method", "state", "prompt"}));
    EXPECT_TRUE(browser.rawQuery.startsWith("client_id=client+1.apps&redirect_uri=http%3A%2F%2F127.0.0.1%3A"));
    EXPECT_TRUE(browser.rawQuery.contains("&response_type=code&scope=openid+email+profile&code_challenge="));
    EXPECT_TRUE(browser.rawQuery.endsWith("&prompt=select_account"));
    const QString redirect = parameter(browser.parameters, "redirect_uri");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:[0-9]+$")).match(redirect).hasMatch());
    // The sign-in succeeded although this request came first, so a stray path doesn't use up the
    // wait for the redirect.
    EXPECT_EQ(browser.strayStatus, 404);
    EXPECT_EQ(browser.page, oauthResultPage(true));

    ASSERT_TRUE(tokenRequest);
    EXPECT_EQ(tokenRequest->header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    const Pairs form = formDecodePairs(tokenRequest->body);
    names.clear();
    for (const auto &[name, value] : form)
        names << name;
    EXPECT_EQ(names, QStringList({"client_id", "client_secret", "code", "code_verifier", "grant_type", "redirect_uri"}));
    const QString verifier = parameter(form, "code_verifier");
    // 43 characters are the length of 32 random bytes in unpadded base64url.
    EXPECT_EQ(verifier.size(), 43);
    EXPECT_FALSE(browser.rawQuery.contains(verifier.toLatin1()));
    EXPECT_EQ(pkceChallenge(verifier), parameter(browser.parameters, "code_challenge"));
    EXPECT_EQ(parameter(form, "code"), QStringLiteral("4/0Ab c"));
    EXPECT_EQ(parameter(form, "client_secret"), QStringLiteral("fake-secret"));
    EXPECT_EQ(parameter(form, "grant_type"), QStringLiteral("authorization_code"));
    EXPECT_TRUE(tokenRequest->body.endsWith("&redirect_uri=" + formEncode(redirect)));

    // Afterwards nobody listens on the redirect's port.
    QTcpSocket probe;
    // The port is read from the redirect address the browser was given. A connection that succeeds
    // here would mean the listener outlived the sign-in.
    probe.connectToHost(QHostAddress::LocalHost, quint16(QUrl(redirect).port()));
    EXPECT_FALSE(probe.waitForConnected(1'000));
}

// Each row is a full sign-in with its own redirect. The row names the account, the message, the
// page the browser sees and whether the token endpoint is reached.
TEST_F(GoogleSignIn, RedirectTable)
{
    struct Case {
        const char *name;
        std::function<QByteArray(const QString &)> query;
        bool account;
        QString error;
        bool signedInPage;
        bool tokenCalled;
    };
    // A redirect without this sign-in's state is refused, and the wait for the real one goes on
    // to its end.
    const QString timedOut = QStringLiteral("No answer from the browser within 180 seconds.");
    // "refused" carries the right state, so it ends the sign-in at once with a 200 page and no
    // message. The two rows without that state run into the time limit.
    const QList<Case> cases = {
        {"refused", [](const QString &s) { return "error=access_denied&state=" + formEncode(s); }, false, {}, false, false},
        {"wrong state", [](const QString &) { return QByteArray("code=c1&state=forged"); }, false, timedOut, false, false},
        {"no state", [](const QString &) { return QByteArray("code=c1"); }, false, timedOut, false, false},
        {"good", [](const QString &s) { return "code=c1&state=" + formEncode(s); }, true, {}, true, true},
    };
    // Two rows wait to the very end, so the limit is cut to 1.5 seconds. The expected message
    // still says 180: its number doesn't follow this setting.
    settings.redirectWaitMs = 1'500;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh browser clears `done` and `answers`. With the previous row's values, run() would
        // not wait for the visit and the answers would pile up.
        browser = FakeBrowser();
        browser.redirectQuery = c.query;
        tokenRequest.reset();
        // An empty payload is enough here: a token without name or email still makes an account.
        tokenEndpoint(HttpAnswer::json("{\"id_token\":\"" + idTokenFor("{}").toLatin1() + "\"}"));
        const auto [account, error] = run();
        EXPECT_EQ(account.has_value(), c.account);
        EXPECT_EQ(error, c.error);
        // Rows that time out had their only request refused with 400; in the others the redirect
        // was accepted, even when the user had declined.
        if (c.error == timedOut)
            EXPECT_EQ(browser.answers, (QList<std::pair<int, QByteArray>>{{400, oauthRefusedPage()}}));
        else
            EXPECT_EQ(browser.answers, (QList<std::pair<int, QByteArray>>{{200, oauthResultPage(c.signedInPage)}}));
        EXPECT_EQ(tokenRequest.has_value(), c.tokenCalled);
    }
}

// Another local program finds the port before the browser comes back: its requests, with a
// forged state or none, get the 400 page and end nothing; the real redirect still signs in
// with its own code.
TEST_F(GoogleSignIn, ForgedRequestIsRefusedAndTheRealRedirectStillSignsIn)
{
    // A wrong state with a code, a code alone, an error alone and an empty query. The bare error
    // matters most: if it were believed, any local program could cancel the sign-in.
    browser.forgedQueries = {"code=stolen&state=forged", "code=stolen", "error=access_denied", ""};
    browser.redirectQuery = [](const QString &state) { return "code=real&state=" + formEncode(state); };
    tokenEndpoint(HttpAnswer::json("{\"id_token\":\"" + idTokenFor(R"({"email":"zoe@example.org"})").toLatin1() + "\"}"));
    const auto [account, error] = run();
    ASSERT_TRUE(account) << error.toStdString();
    EXPECT_EQ(account->email, QStringLiteral("zoe@example.org"));
    const std::pair<int, QByteArray> refused{400, oauthRefusedPage()};
    EXPECT_EQ(browser.answers, (QList<std::pair<int, QByteArray>>{refused, refused, refused, refused,
                                                                  {200, oauthResultPage(true)}}));
    ASSERT_TRUE(tokenRequest);
    EXPECT_EQ(parameter(formDecodePairs(tokenRequest->body), "code"), QStringLiteral("real"));
}

// Calls the code exchange directly, without browser or listener, to see what each kind of token
// reply turns into.
TEST_F(GoogleSignIn, TokenAnswerTable)
{
    struct Case {
        const char *name;
        HttpAnswer reply;
        bool account;
        std::optional<QString> name_;
        QString error;
    };
    // The payload does contain a name, yet the row expects none: a token that lacks its third part
    // still gives an account, only without details.
    const QByteArray twoParts = jwtPart("{}").toLatin1() + "." + jwtPart(R"({"name":"X"})").toLatin1();
    const QByteArray notJson = jwtPart("{}").toLatin1() + "." + jwtPart("not json").toLatin1() + ".sig";
    // 2,000 characters against a limit of 300: the message must end after 300 of them with an
    // ellipsis.
    const QByteArray longBody(2'000, 'x');
    const QList<Case> cases = {
        {"400", HttpAnswer::json(R"({"error":"invalid_grant"})").withStatus(400), false, {},
         QStringLiteral(R"(OAuth code exchange failed: {"error":"invalid_grant"})")},
        {"long body cut", HttpAnswer::bytes(longBody, "text/plain").withStatus(500), false, {},
         QStringLiteral("OAuth code exchange failed: ") + QString(300, QLatin1Char('x')) + QChar(0x2026)},
        {"no id_token", HttpAnswer::json(R"({"access_token":"a"})"), false, {}, {}},
        {"null id_token", HttpAnswer::json(R"({"id_token":null})"), false, {}, {}},
        {"two-part token", HttpAnswer::json("{\"id_token\":\"" + twoParts + "\"}"), true, std::nullopt, {}},
        {"payload not JSON", HttpAnswer::json("{\"id_token\":\"" + notJson + "\"}"), true, std::nullopt, {}},
        {"stalled", HttpAnswer::json(R"({"id_token":"a.b.c"})").delayHeaders(2'000), false, {},
         QStringLiteral("Couldn't reach Google (timed out). Check your internet connection or any proxy/firewall.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tokenEndpoint(c.reply);
        std::optional<GoogleAccount> account;
        QString error;
        try {
            account = runTask(exchangeGoogleCode(QStringLiteral("c"), QStringLiteral("http://127.0.0.1:1"), QStringLiteral("v"), settings));
        } catch (const AppError &e) {
            error = e.message();
        }
        // A reply whose id_token is absent or null gives no account and no message, so both values
        // have to be checked to tell it from a failure.
        EXPECT_EQ(account.has_value(), c.account);
        EXPECT_EQ(error, c.error);
        if (account)
            EXPECT_EQ(account->name, c.name_);
    }
}

// Compares the whole pages byte for byte, so a change of wording or markup has to be made here
// too. The language is read at each call: English from SetUp(), then French after the switch.
TEST_F(GoogleSignIn, ResultPageIsTheBilingualDocument)
{
    EXPECT_EQ(oauthRefusedPage(),
              QByteArray("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Telvora</title></head>"
                         "<body style=\"font-family:sans-serif;text-align:center;padding:48px;\"><p>This request "
                         "doesn't belong to a sign-in in progress. You can close this window.</p></body></html>"));
    EXPECT_EQ(oauthResultPage(true),
              QByteArray("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Telvora</title></head>"
                         "<body style=\"font-family:sans-serif;text-align:center;padding:48px;\"><p>Signed in. You can close "
                         "this window and go back to Telvora.</p></body></html>"));
    setCurrentLanguageCode(QStringLiteral("fr"));
    EXPECT_EQ(oauthResultPage(false),
              QStringLiteral("<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Telvora</title></head>"
                             "<body style=\"font-family:sans-serif;text-align:center;padding:48px;\"><p>Connexion annulée. "
                             "Vous pouvez fermer cette fenêtre.</p></body></html>")
                  .toUtf8());
}

TEST_F(GoogleSignIn, FailuresBeforeTheRedirect)
{
    // The launcher reports failure, so the sign-in must end with its own message and not sit out
    // the redirect wait.
    browser.opens = false;
    auto [account, error] = run();
    EXPECT_EQ(error, QStringLiteral("No browser could be opened."));

    browser = FakeBrowser();
    browser.redirectQuery = [](const QString &) { return QByteArray(); };
    settings.clientId.clear();
    std::tie(account, error) = run();
    EXPECT_EQ(error, QStringLiteral("Google sign-in is not set up in this build."));
    // An invalid address shows that the launcher was not called: the empty client id is caught
    // before a browser opens.
    EXPECT_FALSE(browser.opened.isValid());

    // Nobody comes back within the wait.
    settings = GoogleSignInSettings{QStringLiteral("id"), QStringLiteral("s"), origin(), origin(), 100, 100};
    // The launcher set below claims success but visits nothing. `opens` is false only to keep
    // run() from waiting for a visit that never starts.
    browser.opens = false;
    setExternalLauncherForTests([](const QUrl &) { return true; });
    std::tie(account, error) = run();
    EXPECT_EQ(error, QStringLiteral("No answer from the browser within 180 seconds."));
}

} // namespace telvora::test

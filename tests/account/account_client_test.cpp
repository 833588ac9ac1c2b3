/*
 * Exercises the account client from the JSON layer up: ordered parsing, the user record and the
 * envelope, then whole requests against a test server. In the fixture tests a reply is set with
 * answer() before the call, the call is driven to its end with runTask, and requests() shows what
 * arrived. The stored user and the language are shared state that the client reads, so a test has
 * to save them before the request that should carry them. Failures are held as exception pointers,
 * which lets one table mix calls that succeed with calls that fail in different ways.
 */
#include "account/account_api_client.h"
#include "account/ordered_json.h"

#include "account_fixture.h"

#include <QJsonArray>

#include <functional>

namespace telvora::test {
namespace {

// Runs the task and hands back whatever it threw, or a null pointer when it finished; the task's
// result is dropped. Since everything is caught, a test can go through a whole table and judge the
// type of each failure itself. A QCoro task is move-only, so callers pass a temporary or move
// theirs in.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Finds the type by rethrowing, because an exception_ptr can't be inspected directly. Classes
// derived from Error match too. A null pointer gives false, so a call that succeeded never passes
// for the expected failure.
template <typename Error>
bool isA(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const Error &) {
        return true;
    } catch (...) {
    }
    return false;
}

// Text that doesn't parse, or that isn't an object, gives an empty object without complaint. A
// typing mistake in a case's JSON therefore shows up as missing keys.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

using AccountClient = AccountTest;

TEST(OrderedJson, KeepsDocumentOrderAndRejectsWhatIsNotJson)
{
    const QByteArray text = R"( {"zeta": [1, -2.5e3, true, null], "alpha": {"b": "x\"\u00e9\ud83d\ude00\n", "a": {}}} )";
    const std::optional<OrderedJson> json = parseOrderedJson(text);
    ASSERT_TRUE(json);
    ASSERT_EQ(json->members.size(), 2u);
    // QJsonObject sorts its keys and would put "alpha" first.
    EXPECT_EQ(json->members[0].key, QStringLiteral("zeta"));
    EXPECT_EQ(json->member(u"alpha")->members[0].key, QStringLiteral("b"));
    EXPECT_EQ(json->member(u"alpha")->member(u"b")->text, QStringLiteral("x\"é\U0001F600\n"));
    // Writing drops the white space but keeps the number's spelling, -2.5e3 and not -2500. The é
    // and the emoji come out as plain UTF-8, while the quote and the line break stay escaped.
    EXPECT_EQ(json->toJsonText(),
              QByteArray(R"({"zeta":[1,-2.5e3,true,null],"alpha":{"b":"x\"é😀\n","a":{}}})"));
    EXPECT_EQ(json->member(u"zeta")->textForm(), QStringLiteral("[1,-2.5e3,true,null]"));
    // The two literals look alike but differ: the ordinary one holds a real control character and
    // one backslash, the raw one holds their escapes.
    EXPECT_EQ(OrderedJson::fromString(QStringLiteral("a\u0001\\b")).toJsonText(), QByteArray(R"("a\u0001\\b")"));

    // The malformed entries include a leading zero, a trailing comma, a raw control character
    // inside a text and a second value after the first. The last entry is well-formed JSON, 600
    // lists deep, so only a limit on nesting can refuse it.
    const QByteArray bad[] = {"", "{", "[1,]", "01", "{\"a\" 1}", "{\"a\":1,}", "\"\x01\"", "1 2", "\"\\x\"",
                              "tru", "-", "1.", "{1:2}", QByteArray(600, '[') + QByteArray(600, ']')};
    for (const QByteArray &b : bad)
        EXPECT_FALSE(parseOrderedJson(b)) << b.left(20).constData();
}

TEST(AccountConfig, TheBuildSettingsAreHttpsWithTheApiPrefix)
{
    // Takes away any settings put in place for other tests, so that the built-in ones are read
    // below.
    setAccountClientSettingsForTests(std::nullopt);
    const AccountClientSettings settings = accountClientSettings();
    EXPECT_TRUE(settings.baseUrl.startsWith(QStringLiteral("https://"))) << settings.baseUrl.toStdString();
    EXPECT_TRUE(settings.baseUrl.endsWith(QStringLiteral("/api/v1"))) << settings.baseUrl.toStdString();
    EXPECT_EQ(settings.connectTimeoutMs, 15'000);
    EXPECT_EQ(settings.receiveTimeoutMs, 15'000);
    EXPECT_TRUE(accountWebOrigin().startsWith(QStringLiteral("https://")));
}

TEST(AccountUser, ReadsTheRecordStrictly)
{
    // The defaults are what the record must hold when an optional key is absent or null, so a good
    // case names only what differs. For a failing case only ok counts.
    struct Case {
        const char *json;
        bool ok;
        qint64 id = 0;
        bool isAdmin = false;
        bool mustChange = false;
        std::optional<QString> token = std::nullopt;
    };
    // 9007199254740993 is 2^53 + 1, which a double can't hold; read through one it would become
    // 9007199254740992, so this case proves that ids stay 64-bit integers. An optional key may be
    // null, but a value of another type, such as 1 for a flag, must throw.
    const Case cases[] = {
        {R"({"id":12,"name":"A","email":"a@b","is_admin":true,"token":"t","must_change_password":true})", true, 12,
         true, true, QStringLiteral("t")},
        {R"({"id":12,"name":"","email":"a@b"})", true, 12},
        {R"({"id":12,"name":"A","email":"a@b","is_admin":null,"token":null,"must_change_password":null})", true, 12},
        {R"({"id":9007199254740993,"name":"A","email":"a@b"})", true, 9007199254740993},
        {R"({"id":"12","name":"A","email":"a@b"})", false},
        {R"({"id":12.5,"name":"A","email":"a@b"})", false},
        // The JSON layer reads a whole 12.0 as the integer 12; no id is lost that way.
        {R"({"id":12.0,"name":"A","email":"a@b"})", true, 12},
        {R"({"name":"A","email":"a@b"})", false},
        {R"({"id":12,"email":"a@b"})", false},
        {R"({"id":12,"name":"A","email":null})", false},
        {R"({"id":12,"name":"A","email":"a@b","is_admin":"yes"})", false},
        {R"({"id":12,"name":"A","email":"a@b","must_change_password":1})", false},
        {R"({"id":12,"name":"A","email":"a@b","token":5})", false},
    };
    for (const Case &c : cases) {
        try {
            const AccountUser u = AccountUser::fromJson(object(c.json));
            // Reached only when nothing was thrown, so for a case that should fail this is the
            // line that reports it. An exception other than TypeError isn't caught and fails the
            // test as well.
            EXPECT_TRUE(c.ok) << c.json;
            EXPECT_EQ(u.id, c.id) << c.json;
            EXPECT_EQ(u.isAdmin, c.isAdmin) << c.json;
            EXPECT_EQ(u.mustChangePassword, c.mustChange) << c.json;
            EXPECT_EQ(u.token, c.token) << c.json;
        } catch (const TypeError &) {
            EXPECT_FALSE(c.ok) << c.json;
        }
    }
    // The service sends the token beside the user; the argument wins over the object's own.
    EXPECT_EQ(AccountUser::fromJson(object(R"({"id":1,"name":"A","email":"a@b","token":"x"})"), QStringLiteral("y")).token,
              QStringLiteral("y"));
}

TEST(AccountUser, WritesItsKeysInOrderAndNeverLosesItsToken)
{
    AccountUser u;
    u.id = 7;
    u.name = QStringLiteral("Zoé \"Z\"");
    u.email = QStringLiteral("z@x");
    // Compared as whole text, which pins the key order and shows that an absent token is written
    // as null, not left out.
    EXPECT_EQ(u.toJsonText(), QByteArray(R"({"id":7,"name":"Zoé \"Z\"","email":"z@x","is_admin":false,"token":null,"must_change_password":false})"));
    // A round trip: what the writer makes, the strict reader must accept, with the escaped quotes
    // in the name and the token intact.
    EXPECT_EQ(AccountUser::fromJson(object(u.copyWith(QStringLiteral("t")).toJsonText())), u.copyWith(QStringLiteral("t")));

    const AccountUser withToken = u.copyWith(QStringLiteral("t"));
    // No token given means keep the present one, not clear it: "t" stays while the second argument
    // changes the flag.
    EXPECT_EQ(withToken.copyWith(std::nullopt, true).token, QStringLiteral("t"));
    EXPECT_TRUE(withToken.copyWith(std::nullopt, true).mustChangePassword);
}

TEST(ApiEnvelope, ReadsSuccessMessageAndData)
{
    const ApiEnvelope onlyMessage = ApiEnvelope::fromJson(object(R"({"message":"Hello"})"));
    EXPECT_FALSE(onlyMessage.success);
    EXPECT_EQ(onlyMessage.message, QStringLiteral("Hello"));
    // isNull() is false for an Undefined value, so an absent "data" must have become a real JSON
    // null.
    EXPECT_TRUE(onlyMessage.data.isNull());
    EXPECT_EQ(ApiEnvelope::fromJson(object(R"({"success":true,"data":[1]})")).data, QJsonValue(QJsonArray{1}));
    // Absent reads as false, but a value of the wrong type is an error and isn't taken for false.
    EXPECT_THROW(ApiEnvelope::fromJson(object(R"({"success":"yes"})")), TypeError);
    EXPECT_THROW(ApiEnvelope::fromJson(object(R"({"success":true,"message":5})")), TypeError);
}

// Every operation: its path, its exact body, and the standard headers with the stored token.
TEST_F(AccountClient, SendsEachOperationWithItsBodyAndTheStandardHeaders)
{
    // Saved once before the loop, so each case below, login included, must carry this token.
    runTask(AuthHolder::saveUser(user(7, QStringLiteral("tok"))));
    struct Case {
        const char *name;
        std::function<QCoro::Task<void>(AccountApiClient &)> call;
        QByteArray path;
        QByteArray body;
    };
    // Fits the operations that return an envelope to the Task<void> of Case::call by awaiting them
    // and dropping the envelope. logout() returns Task<void> already and goes into the table
    // directly.
    auto envelopeCall = [](std::function<QCoro::Task<ApiEnvelope>(AccountApiClient &)> f) {
        // This lambda is a coroutine, and f lives in the lambda object, not in the coroutine's
        // frame. The object must outlive the task; here the cases array keeps it alive through
        // each runTask.
        return [f](AccountApiClient &c) -> QCoro::Task<void> {
            QCoro::Task<ApiEnvelope> task = f(c);
            co_await task;
        };
    };
    const QString email = QStringLiteral("a@b.c");
    // An absent optional leaves its key out, while an empty text is still sent: googleAuth without
    // a name gives no "name", with QString() it gives "name":"". In the same way a forced change
    // has no "current_password". The blank, quote and plus in the login password would show up any
    // encoding other than JSON's.
    const Case cases[] = {
        {"login", envelopeCall([&](AccountApiClient &c) { return c.login(email, QStringLiteral("p w\"d+")); }),
         "/login", R"({"email":"a@b.c","password":"p w\"d+"})"},
        {"register",
         envelopeCall([&](AccountApiClient &c) { return c.registerAccount(QStringLiteral("Zoé"), email, QStringLiteral("secret12")); }),
         "/register", R"({"name":"Zoé","email":"a@b.c","password":"secret12"})"},
        {"google without name", envelopeCall([](AccountApiClient &c) { return c.googleAuth(QStringLiteral("idt")); }),
         "/auth/google", R"({"id_token":"idt"})"},
        {"google with empty name",
         envelopeCall([](AccountApiClient &c) { return c.googleAuth(QStringLiteral("idt"), QString()); }),
         "/auth/google", R"({"id_token":"idt","name":""})"},
        {"check google", envelopeCall([](AccountApiClient &c) { return c.checkGoogleAccount(QStringLiteral("idt")); }),
         "/auth/google/check", R"({"id_token":"idt"})"},
        {"change password",
         envelopeCall([](AccountApiClient &c) { return c.changePassword(QStringLiteral("old"), QStringLiteral("new")); }),
         "/password", R"({"current_password":"old","password":"new","password_confirmation":"new"})"},
        {"forced password change",
         envelopeCall([](AccountApiClient &c) { return c.changePassword(std::nullopt, QStringLiteral("new")); }),
         "/password", R"({"password":"new","password_confirmation":"new"})"},
        {"forgot password", envelopeCall([&](AccountApiClient &c) { return c.forgotPassword(email); }),
         "/password/forgot", R"({"email":"a@b.c"})"},
        {"refresh", envelopeCall([](AccountApiClient &c) { return c.refreshToken(); }), "/token/refresh", ""},
        {"logout", [](AccountApiClient &c) { return c.logout(); }, "/logout", ""},
    };
    AccountApiClient client;
    for (const Case &c : cases) {
        answer(c.path, HttpAnswer::json(R"({"success":true})"));
        runTask(c.call(client));
        // last() needs a non-empty list, so a request that never arrived has to end the test here.
        ASSERT_FALSE(requests(c.path).isEmpty()) << c.name;
        // Two cases share "/auth/google" and two share "/password", so the list can still hold an
        // earlier case's request; the newest is the one just made.
        const HttpRequestRecord sent = requests(c.path).last();
        EXPECT_EQ(sent.method, QByteArray("POST")) << c.name;
        EXPECT_EQ(sent.body, c.body) << c.name;
        EXPECT_EQ(sent.header("Accept"), QByteArray("application/json")) << c.name;
        // The test sets no language itself, so "fr" is the one in force when it starts.
        EXPECT_EQ(sent.header("Accept-Language"), QByteArray("fr")) << c.name;
        EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer tok")) << c.name;
        // Refresh and logout have no body and so must name no content type.
        EXPECT_EQ(sent.header("Content-Type"), c.body.isEmpty() ? QByteArray() : QByteArray("application/json")) << c.name;
    }
}

TEST_F(AccountClient, ReadsTheTokenAndLanguageAnewForEveryRequest)
{
    answer("/login", HttpAnswer::json(R"({"success":true})"));
    answer("/logout", HttpAnswer::json(R"({"success":true})"));
    // One client serves the whole test, so a changed header can't come from building a new one.
    AccountApiClient client;

    runTask(client.login(QStringLiteral("a@b"), QStringLiteral("p")));
    // No user has been saved yet, so there is no token to send.
    EXPECT_FALSE(requests("/login").last().hasHeader("Authorization"));

    runTask(AuthHolder::saveUser(user(7, QStringLiteral("fresh"))));
    setCurrentLanguageCode(QStringLiteral("en"));
    runTask(client.login(QStringLiteral("a@b"), QStringLiteral("p")));
    EXPECT_EQ(requests("/login").last().header("Authorization"), QByteArray("Bearer fresh"));
    EXPECT_EQ(requests("/login").last().header("Accept-Language"), QByteArray("en"));

    // A user stored without a token sends none.
    runTask(AuthHolder::saveUser(user(7, std::nullopt)));
    runTask(client.login(QStringLiteral("a@b"), QStringLiteral("p")));
    EXPECT_FALSE(requests("/login").last().hasHeader("Authorization"));

    // The headers are taken when the call is made: a sign-out right after it changes nothing.
    runTask(AuthHolder::saveUser(user(7, QStringLiteral("last"))));
    // A QCoro task starts at the call and runs to its first suspension. The token has to be read
    // before that point, because the stored user is gone by the time runTask waits for the rest.
    QCoro::Task<void> leaving = client.logout();
    runTask(AuthHolder::deleteStoredUser());
    runTask(std::move(leaving));
    EXPECT_EQ(requests("/logout").last().header("Authorization"), QByteArray("Bearer last"));
}

TEST_F(AccountClient, AnswersThatAreNoSuccessfulEnvelopeFail)
{
    struct Case {
        const char *name;
        HttpAnswer reply;
        // "refused" is a readable envelope whose success isn't true; "type" is an answer that
        // can't be read as an envelope at all.
        enum { ok, refused, type } outcome;
        // Needed for each refused case, since the check below dereferences it.
        std::optional<QString> message = std::nullopt;
    };
    // A refusal with no message, or an empty one, gets the client's own French sentence. The list
    // holds a good envelope but still fails, because the top level must be an object. The last
    // case shows that the body decides and not the content type: JSON sent as text/plain is
    // accepted.
    const Case cases[] = {
        {"success", HttpAnswer::json(R"({"success":true,"message":"Hi","data":{"token":"t"}})"), Case::ok},
        {"only a message", HttpAnswer::json(R"({"message":"Only message"})"), Case::refused, QStringLiteral("Only message")},
        {"success false", HttpAnswer::json(R"({"success":false,"data":{"token":"t"}})"), Case::refused,
         QStringLiteral("La demande a été refusée.")},
        {"success null", HttpAnswer::json(R"({"success":null,"message":""})"), Case::refused,
         QStringLiteral("La demande a été refusée.")},
        {"success yes", HttpAnswer::json(R"({"success":"yes"})"), Case::type},
        {"a list", HttpAnswer::json(R"([{"success":true}])"), Case::type},
        {"html", HttpAnswer::bytes("<html>ok</html>", "text/html"), Case::type},
        {"empty", HttpAnswer::bytes("", "application/json"), Case::type},
        {"broken json", HttpAnswer::json(R"({"success":tr)"), Case::type},
        {"json as text", HttpAnswer::bytes(R"({"success":true})", "text/plain"), Case::ok},
    };
    AccountApiClient client;
    for (const Case &c : cases) {
        answer("/login", c.reply);
        const std::exception_ptr error = failureOf(client.login(QStringLiteral("a@b"), QStringLiteral("p")));
        switch (c.outcome) {
        case Case::ok:
            EXPECT_FALSE(error) << c.name;
            break;
        case Case::refused:
            // Has to stop the test on a mismatch: rethrowing a null pointer is undefined, and an
            // error of another type would escape the catch below.
            ASSERT_TRUE(isA<AccountRefusedError>(error)) << c.name;
            try {
                std::rethrow_exception(error);
            } catch (const AccountRefusedError &e) {
                EXPECT_EQ(e.message(), *c.message) << c.name;
                EXPECT_FALSE(e.envelope().success) << c.name;
            }
            break;
        case Case::type:
            EXPECT_TRUE(isA<TypeError>(error)) << c.name;
            break;
        }
    }
}

TEST_F(AccountClient, ErrorTextPrefersTheServicesFirstErrorThenItsMessage)
{
    struct Case {
        const char *name;
        HttpAnswer reply;
        std::optional<QString> text;
    };
    // Only the first value under "errors" counts. When it isn't a list with an element, the
    // message is taken and later keys aren't tried: {"a":[],"b":["x"]} with message "M" gives "M",
    // not "x". With no usable message either, there is no text. The rows cover both failing
    // statuses and refusals sent with a normal status.
    const Case cases[] = {
        // Document order: a sorted reader would take "email" first.
        {"422 with lists", HttpAnswer::json(R"({"message":"Invalid.","errors":{"password":["Too short.","Weak."],"email":["Taken."]}})").withStatus(422),
         QStringLiteral("Too short.")},
        {"422 whose first value is a text",
         HttpAnswer::json(R"({"message":"Invalid.","errors":{"zeta":"Not a list","alpha":["x"]}})").withStatus(422),
         QStringLiteral("Invalid.")},
        {"422 first text, no message", HttpAnswer::json(R"({"errors":{"zeta":"Not a list"}})").withStatus(422), std::nullopt},
        {"422 first list empty", HttpAnswer::json(R"({"message":"M","errors":{"a":[],"b":["x"]}})").withStatus(422),
         QStringLiteral("M")},
        {"422 first element a number", HttpAnswer::json(R"({"errors":{"code":[5]}})").withStatus(422), QStringLiteral("5")},
        {"empty errors object", HttpAnswer::json(R"({"message":"M","errors":{}})").withStatus(400), QStringLiteral("M")},
        {"401 empty message", HttpAnswer::json(R"({"message":""})").withStatus(401), std::nullopt},
        {"500 html", HttpAnswer::bytes("<html><p>Oops</p></html>", "text/html").withStatus(500), std::nullopt},
        {"a list body", HttpAnswer::json(R"(["x"])").withStatus(400), std::nullopt},
        {"refused with errors", HttpAnswer::json(R"({"success":false,"message":"M","errors":{"email":["Unknown."]}})"),
         QStringLiteral("Unknown.")},
        {"refused with a message", HttpAnswer::json(R"({"success":false,"message":"Wrong password."})"),
         QStringLiteral("Wrong password.")},
    };
    AccountApiClient client;
    for (const Case &c : cases) {
        answer("/password", c.reply);
        const std::exception_ptr error = failureOf(client.changePassword(std::nullopt, QStringLiteral("n")));
        // A null pointer would mean the reply passed as a success, which no row here may do.
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(accountErrorText(error), c.text) << c.name;
    }
    // These errors carry no answer from the service, so their own words, "late" and "x", must not
    // come back as its text.
    EXPECT_EQ(accountErrorText(std::make_exception_ptr(HttpTimeoutError(QStringLiteral("late")))), std::nullopt);
    EXPECT_EQ(accountErrorText(std::make_exception_ptr(TypeError(QStringLiteral("x")))), std::nullopt);
}

TEST_F(AccountClient, StallsAndSlowConnectionsFailWithinTheirLimits)
{
    // Both limits lie far below the 2000 by which the second answer holds back its headers, so the
    // limit is reached first.
    setTimeLimits(100, 100);
    // The body is 16 bytes long. With its length announced and a stop after 3, the client has to
    // wait for the rest and can't take the short body as complete.
    answer("/login", HttpAnswer::json(R"({"success":true})").withLength().stallAfter(3));
    answer("/register", HttpAnswer::json(R"({"success":true})").delayHeaders(2000));
    AccountApiClient client;
    EXPECT_TRUE(isA<HttpTimeoutError>(failureOf(client.login(QStringLiteral("a@b"), QStringLiteral("p")))));
    EXPECT_TRUE(isA<HttpTimeoutError>(
        failureOf(client.registerAccount(QStringLiteral("n"), QStringLiteral("a@b"), QStringLiteral("p")))));
}

TEST_F(AccountClient, FollowsNoRedirectThatWouldCarryTheToken)
{
    runTask(AuthHolder::saveUser(user(7, QStringLiteral("tok"))));
    HttpTestServer elsewhere;
    // This server would answer with success, so a redirect that was followed shows twice: as a
    // call without an error and as a request recorded here.
    elsewhere.route("POST", "/api/v1/login", HttpAnswer::json(R"({"success":true})"));
    // Another host (localhost is not 127.0.0.1 by name) and the same host under another port.
    const QByteArray targets[] = {
        "http://localhost:" + QByteArray::number(elsewhere.port()) + "/api/v1/login",
        elsewhere.url("/api/v1/login").toEncoded(),
    };
    AccountApiClient client;
    for (const QByteArray &target : targets) {
        // A 307 keeps the method and the body, so following it would repeat the POST with the
        // password as well as the token.
        answer("/login", HttpAnswer::status(307).withHeader("Location", target));
        const std::exception_ptr error = failureOf(client.login(QStringLiteral("a@b"), QStringLiteral("p")));
        // The unfollowed redirect surfaces as an ordinary failing status.
        EXPECT_TRUE(isA<HttpStatusError>(error)) << target.constData();
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(AccountClient, ADamagedStoredUserIsRemovedAndReadsAsSignedOut)
{
    // Three kinds of damage: text that breaks off, JSON that isn't an object, and an object whose
    // id is a text, which the strict reader refuses.
    const QString damaged[] = {
        QStringLiteral("{\"id\":"),
        QStringLiteral("[1]"),
        QStringLiteral(R"({"id":"7","name":"A","email":"a@b","token":"t"})"),
    };
    answer("/login", HttpAnswer::json(R"({"success":true})"));
    AccountApiClient client;
    for (const QString &text : damaged) {
        // The text goes into the cache and into the store behind it, since its removal must reach
        // both. The status says signed in, so only the damaged user can be the reason for the
        // sign-in route.
        secureStoreCache().set(kStoredUserKey, text);
        secureStoreCache().set(kLogInStatusKey, QStringLiteral("signedIn"));
        runTask(secureStoreWrite(kStoredUserKey, text));

        EXPECT_EQ(initialRouteName(), QStringLiteral("/sign-in")) << text.toStdString();
        EXPECT_FALSE(secureStoreCache().contains(kStoredUserKey)) << text.toStdString();
        // The cache is checked at once, but the store is waited for, because its removal finishes
        // later in the event loop.
        EXPECT_TRUE(pumpUntil([&] { return !backend->stored().contains(kStoredUserKey); })) << text.toStdString();

        // Requests, sign-in included, still go out (without a token).
        secureStoreCache().set(kStoredUserKey, text);
        EXPECT_NO_THROW(runTask(client.login(QStringLiteral("a@b"), QStringLiteral("p")))) << text.toStdString();
        EXPECT_FALSE(requests("/login").last().hasHeader("Authorization"));

        // Put back again so that the restore starts from the damaged text, whatever the steps
        // before it removed.
        secureStoreCache().set(kStoredUserKey, text);
        AuthHolder holder;
        runTask(restoreAuth(holder));
        EXPECT_EQ(holder.state().status, AuthenticationStatus::unauthenticated);
        // Read without waiting: the new status must already be in the store when the restore's
        // task ends.
        EXPECT_EQ(backend->stored().value(kLogInStatusKey), QStringLiteral("signedOut"));
    }
}

} // namespace
} // namespace telvora::test

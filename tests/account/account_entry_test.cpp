/*
 * Runs the state objects behind the account entry pages, without their QML, against a fake account
 * service. A test sets the service's answer, drives a screen state or its holder, then checks
 * where the effect shows: the recorded requests, the notice on display, the navigator's stack or
 * the signed-in user. Notice times come from a manual scheduler, so thirty seconds pass in one
 * call, while HTTP is real and needs runTask or pumpUntil to finish. For Google, a fake browser
 * calls the redirect address itself. The notice centre, launcher and scheduler are shared by the
 * process, so the fixture undoes them after a test.
 */
#include "account/account_entry.h"
#include "account/google_sign_in.h"
#include "account/change_password_screen_state.h"
#include "account_fixture.h"
#include "base/scheduler.h"
#include "shell/navigation/app_routes.h"
#include "shell/ui/display_elements.h"
#include "account/forgot_password_screen_state.h"
#include "account/google_confirm_screen_state.h"
#include "account/sign_in_screen_state.h"
#include "account/sign_up_screen_state.h"
#include "shell/ui/notice_center.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace telvora::test {
namespace {

// The flag goes in as a bare JSON boolean and the token inside quotes. The first piece has to be a
// QByteArray, because two plain character pointers cannot be joined with +.
QByteArray signedInAnswer(bool mustChange = false, const char *token = "tok-1")
{
    return QByteArray(R"({"success":true,"data":{"user":{"id":7,"name":"Zoé","email":"zoe@example.org","must_change_password":)") +
           (mustChange ? "true" : "false") + R"(},"token":")" + token + R"("}})";
}

// A body that is not a JSON object comes back as an empty object, so lookups on it find nothing
// instead of failing.
QJsonObject bodyOf(const HttpRequestRecord &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

class EntryScreens : public AccountTest {
protected:
    // The base part goes first: it starts the clock and the account client settings that the rest
    // relies on. Both Google addresses point to the same test server, so no request of the flow
    // leaves the machine.
    void SetUp() override
    {
        AccountTest::SetUp();
        setAppScheduler(&scheduler);
        navigator.start(routes::signIn);
        setGoogleSignInSettingsForTests(GoogleSignInSettings{QStringLiteral("client"), QStringLiteral("fake-secret"),
                                                             googleOrigin(), googleOrigin(), 3'000, 1'000});
    }
    void TearDown() override
    {
        // A loop, because hiding one notice can bring up the next one waiting. A notice left over
        // here would be the text that the following test reads.
        while (notices().showing())
            notices().hideCurrent();
        setExternalLauncherForTests({});
        setGoogleSignInSettingsForTests(std::nullopt);
        // The scheduler is a member of this fixture, so the application must let go of its pointer
        // before the fixture is destroyed.
        setAppScheduler(nullptr);
        AccountTest::TearDown();
    }

    // Drops the final slash of the root address, leaving scheme, host and port, to which a path
    // such as "/token" can be added.
    QString googleOrigin() const { return server.url("/").toString().chopped(1); }

    // A browser that returns at once with the redirect `query` ("" cancels) and a token
    // endpoint giving an ID token.
    void googleAnswers(bool cancel)
    {
        // The launcher receives the address meant for the browser, picks out the state and the
        // redirect address, and requests that redirect as a browser would after the user's choice.
        // With redirect R and state s, consent requests R/?code=c&state=s.
        setExternalLauncherForTests([this, cancel](const QUrl &url) {
            ++browserOpened;
            // Taken fully encoded, so that the percent escapes are decoded once, by
            // formDecodePairs. A redirect address holds ":" and "/" and has to come out whole.
            const QList<std::pair<QString, QString>> pairs = formDecodePairs(url.query(QUrl::FullyEncoded).toLatin1());
            QString state, redirect;
            for (const auto &[k, v] : pairs) {
                if (k == QLatin1String("state"))
                    state = v;
                if (k == QLatin1String("redirect_uri"))
                    redirect = v;
            }
            // Google's redirect carries the state back, the refusal's too.
            const QByteArray query =
                (cancel ? QByteArray("error=access_denied") : QByteArray("code=c")) + "&state=" + formEncode(state);
            // Nobody awaits this task: the launcher must return while the flow is still waiting
            // for the redirect. The address is a parameter and not a capture, because the lambda
            // object is gone after this statement, whereas a coroutine keeps its parameters in its
            // own frame.
            [](QString address) -> QCoro::Task<void> {
                // Lives in the coroutine's frame, and so lasts as long as the request it serves.
                HttpClient http;
                // No caller could receive an exception from here. The tests judge the flow by its
                // own result, not by the answer this fake browser gets.
                try {
                    QCoro::Task<HttpResponse> get = http.get(address);
                    co_await get;
                } catch (...) {
                }
            }(redirect + QStringLiteral("/?") + QString::fromLatin1(query));
            return true;
        });
        // Routed at the server's root and not under /api/v1, so its requests are read with
        // server.requests and not with the fixture's helper. The flow passes the token on as it
        // stands: tests expect this exact text in the /auth/google body.
        server.route("POST", "/token", HttpAnswer::json(R"({"id_token":"h.eyJuYW1lIjoiWm_DqSJ9.s"})"));
    }

    QStringList routeNames() const { return navigator.routeNames(); }

    // Built on the base fixture's clock, which exists by now because a base class is constructed
    // before the members of the derived one.
    ManualScheduler scheduler{&clock};
    Navigator navigator{std::make_shared<AppRouteTable>()};
    AuthHolder auth;
    int browserOpened = 0;
};

} // namespace

TEST_F(EntryScreens, Validators)
{
    // The base fixture chooses French; the expected texts below are English.
    setCurrentLanguageCode(QStringLiteral("en"));
    struct Case {
        std::function<std::optional<QString>(const QString &)> validate;
        QString value;
        std::optional<QString> error;
    };
    // Fixes the second password, so that the two-argument check fits the table's one-argument
    // form.
    const auto match = [](const QString &v) { return passwordsMatchValidator(v, QStringLiteral("secret 12")); };
    // A missing value means accepted, which is not the same as an empty error text. The pairs sit
    // on the borders: "a@" passes with nothing after the sign, 7 characters fail where 8 pass, and
    // a single space counts as a name. A trailing space makes two passwords differ, so the
    // comparison does not trim.
    const QList<Case> cases = {
        {emailValidator, QStringLiteral("a@"), std::nullopt},
        {emailValidator, QStringLiteral("a.example.org"), QStringLiteral("Invalid email")},
        {passwordLengthValidator, QStringLiteral("1234567"), QStringLiteral("8 characters minimum")},
        {passwordLengthValidator, QStringLiteral("12345678"), std::nullopt},
        {nameRequiredValidator, QStringLiteral(" "), std::nullopt},
        {nameRequiredValidator, QString(), QStringLiteral("Name required")},
        {match, QStringLiteral("secret 12"), std::nullopt},
        {match, QStringLiteral("secret 12 "), QStringLiteral("Passwords don't match")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.validate(c.value), c.error) << c.value.toStdString();
}

TEST_F(EntryScreens, AFieldsErrorGoesWhenTheFieldChanges)
{
    setCurrentLanguageCode(QStringLiteral("en"));
    const QString noMatch = QStringLiteral("Passwords don't match");
    {
        SCOPED_TRACE("sign-in");
        SignInScreenState screen;
        // "zoe" has no @ and "short" has 5 characters, so one submit sets both errors. That lets
        // the next steps show that an edit clears its own field's error and leaves the other.
        screen.submit(QStringLiteral("zoe"), QStringLiteral("short"));
        ASSERT_EQ(screen.emailError(), QStringLiteral("Invalid email"));
        int changes = 0;
        QObject::connect(&screen, &EntryScreenState::changed, [&] { ++changes; });
        screen.edited(QStringLiteral("email"));
        EXPECT_EQ(screen.emailError(), QString());
        EXPECT_EQ(screen.passwordError(), QStringLiteral("8 characters minimum"));
        // The error is already gone, so this second edit must not announce a change: the count
        // stays at 1.
        screen.edited(QStringLiteral("email"));
        EXPECT_EQ(changes, 1);
        screen.edited(QStringLiteral("password"));
        EXPECT_EQ(screen.passwordError(), QString());
        EXPECT_TRUE(requests("/login").isEmpty());
    }
    struct Case {
        const char *edited;
        QStringList left; // name, email, password, confirm
    };
    // The submit below breaks four rules at once: empty name, no @, 5 characters, and "other"
    // against "short". A row lists what remains after one edit, with an empty string for a cleared
    // error.
    const QList<Case> cases = {
        {"name", {QString(), QStringLiteral("Invalid email"), QStringLiteral("8 characters minimum"), noMatch}},
        {"email", {QStringLiteral("Name required"), QString(), QStringLiteral("8 characters minimum"), noMatch}},
        // The mismatch was about both fields.
        {"password", {QStringLiteral("Name required"), QStringLiteral("Invalid email"), QString(), QString()}},
        {"confirm", {QStringLiteral("Name required"), QStringLiteral("Invalid email"), QStringLiteral("8 characters minimum"), QString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edited);
        // A new screen for each row, so that an error cleared by the previous row is set again.
        SignUpScreenState screen;
        screen.submit(QString(), QStringLiteral("zoe"), QStringLiteral("short"), QStringLiteral("other"));
        screen.edited(QString::fromLatin1(c.edited));
        EXPECT_EQ(QStringList({screen.nameError(), screen.emailError(), screen.passwordError(), screen.confirmError()}), c.left);
    }
    {
        SCOPED_TRACE("password screens");
        ChangePasswordScreenState change;
        change.save(QString(), QStringLiteral("short"), QStringLiteral("other"));
        change.edited(QStringLiteral("confirm"));
        EXPECT_EQ(change.confirmError(), QString());
        EXPECT_EQ(change.newError(), QStringLiteral("8 characters minimum"));
        // Saved again because the edit above cleared the mismatch, and the next check needs both
        // errors present. Editing the new password then clears the pair, as on the sign-up page.
        change.save(QString(), QStringLiteral("short"), QStringLiteral("other"));
        change.edited(QStringLiteral("new"));
        EXPECT_EQ(QStringList({change.newError(), change.confirmError()}), QStringList({QString(), QString()}));
        ForgotPasswordScreenState forgot;
        forgot.send(QStringLiteral("zoe"));
        ASSERT_EQ(forgot.emailError(), QStringLiteral("Invalid email"));
        forgot.emailEdited();
        EXPECT_EQ(forgot.emailError(), QString());
        GoogleConfirmScreenState confirm;
        confirm.confirm(QString());
        ASSERT_EQ(confirm.nameError(), QStringLiteral("Name required"));
        confirm.nameEdited();
        EXPECT_EQ(confirm.nameError(), QString());
    }
}

TEST_F(EntryScreens, HolderOutcomesOverTheService)
{
    // Has to come before the holders are made, since the limits apply to clients created
    // afterwards. The time-out row holds its headers back for 2,000 ms against a limit of 300, so
    // it fails without a long wait.
    setTimeLimits(300, 300);
    struct Case {
        const char *name;
        HttpAnswer reply;
        EntryPhase phase;
        std::optional<QString> message;
    };
    const QString fixed = QStringLiteral("Connexion impossible. Vérifiez vos identifiants.");
    // Three kinds of failure are told apart. A refusal with a message passes on the service's
    // text, and a refusal without one leaves the message unset. A server error, a time-out or data
    // of the wrong shape gives the fixed text, even where the 500 answer carries a message of its
    // own. In the malformed row the id is the string "7" instead of a number.
    const QList<Case> cases = {
        {"accepted", HttpAnswer::json(signedInAnswer()), EntryPhase::succeeded, std::nullopt},
        {"refused with message", HttpAnswer::json(R"({"success":false,"message":"Compte bloqué"})"), EntryPhase::failed,
         QStringLiteral("Compte bloqué")},
        {"refused without message", HttpAnswer::json(R"({"success":false})"), EntryPhase::failed, std::nullopt},
        {"500", HttpAnswer::json(R"({"message":"boom"})").withStatus(500), EntryPhase::failed, fixed},
        {"time-out", HttpAnswer::json(signedInAnswer()).delayHeaders(2'000), EntryPhase::failed, fixed},
        {"malformed data", HttpAnswer::json(R"({"success":true,"data":{"user":{"id":"7"},"token":"t"}})"), EntryPhase::failed, fixed},
        {"no data", HttpAnswer::json(R"({"success":true})"), EntryPhase::failed, fixed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer("/login", c.reply);
        EntryHolder holder(EntryHolder::Kind::signIn);
        QList<EntryPhase> seen;
        // Collects the phase at every change signal. The comparison below wants exactly two
        // entries, so a repeated signal or a skipped busy phase fails the row as surely as a wrong
        // ending.
        QObject::connect(&holder, &HolderBase::changed, [&] { seen << holder.state().phase; });
        runTask(holder.onEmailSignIn(QStringLiteral("a@b"), QStringLiteral("password")));
        EXPECT_EQ(seen, QList<EntryPhase>({EntryPhase::busy, c.phase}));
        EXPECT_EQ(holder.state().message, c.message);
        if (c.phase == EntryPhase::succeeded)
            EXPECT_EQ(holder.state().user->token, QStringLiteral("tok-1"));
    }
}

TEST_F(EntryScreens, AnOverlappedRequestsLateAnswerChangesNothing)
{
    // The e-mail sign-in is still out when the Google sign-in succeeds; its late refusal
    // must not turn the holder back to failed.
    HttpGate gate;
    answer("/login", HttpAnswer::json(R"({"success":false,"message":"Compte bloqué"})").heldBy(gate));
    answer("/auth/google", HttpAnswer::json(signedInAnswer()));
    EntryHolder holder(EntryHolder::Kind::signIn);
    // A QCoro task runs at once up to its first wait, so the request goes out here although nobody
    // awaits the task yet. It is kept in order to be finished after the gate opens.
    QCoro::Task<void> email = holder.onEmailSignIn(QStringLiteral("a@b"), QStringLiteral("password"));
    // Makes the order certain: the e-mail request has reached the service before the Google
    // sign-in starts. The full path is needed because the server is asked directly.
    ASSERT_TRUE(server.waitForRequests("/api/v1/login", 1));
    runTask(holder.onGoogle(QStringLiteral("id-token")));
    ASSERT_EQ(holder.state().phase, EntryPhase::succeeded);
    gate.release();
    // Runs the first sign-in to its end, so the late refusal has been received and handled before
    // the checks. Without this they could pass simply because the answer was still on its way.
    runTask(std::move(email));
    EXPECT_EQ(holder.state().phase, EntryPhase::succeeded);
    EXPECT_EQ(holder.state().message, std::nullopt);
    EXPECT_EQ(holder.state().user->token, QStringLiteral("tok-1"));
}

TEST_F(EntryScreens, SignInTrimsTheEmailIgnoresRepeatsAndGoesToTheStart)
{
    HttpGate gate;
    answer("/login", HttpAnswer::json(signedInAnswer()).heldBy(gate));
    SignInScreenState screen;
    screen.setAuth(&auth);
    screen.setNavigator(&navigator);

    // With 7 characters the password is stopped on the page, and the request count further down
    // confirms that nothing was sent.
    screen.submit(QStringLiteral("zoe@example.org"), QStringLiteral("1234567"));
    EXPECT_EQ(screen.passwordError(), QStringLiteral("8 caractères minimum"));
    // The address loses its spaces and tab, but the password keeps both outer spaces, because they
    // may be part of it. The body check below compares the exact bytes.
    screen.submit(QStringLiteral("  zoe@example.org \t"), QStringLiteral(" pass word "));
    ASSERT_TRUE(server.waitForRequests("/api/v1/login", 1));
    EXPECT_TRUE(screen.busy());
    // The keyboard's done action while the request is out.
    screen.submit(QStringLiteral("zoe@example.org"), QStringLiteral(" pass word "));
    gate.release();
    // submit hands back no task to run, so the test turns the event loop until the screen is idle.
    ASSERT_TRUE(pumpUntil([&] { return !screen.busy(); }));
    // Three submits, one request: the first failed on the page and the third came while the second
    // was still busy.
    ASSERT_EQ(requests("/login").size(), 1);
    EXPECT_EQ(requests("/login").first().body, QByteArray(R"({"email":"zoe@example.org","password":" pass word "})"));
    EXPECT_EQ(routeNames(), QStringList({routes::init}));
    EXPECT_EQ(auth.state().status, AuthenticationStatus::authenticated);
}

TEST_F(EntryScreens, SignInOfAUserWhoMustChangeThePasswordEndsOnTheForcedPageAlone)
{
    answer("/login", HttpAnswer::json(signedInAnswer(true)));
    // Gives the stack two routes, sign-in and sign-up. The result must be one route, which shows
    // that the whole stack was replaced and that Back has no entry page to return to.
    navigator.pushNamedRoute(routes::signUp);
    SignInScreenState screen;
    screen.setAuth(&auth);
    screen.setNavigator(&navigator);
    screen.submit(QStringLiteral("zoe@example.org"), QStringLiteral("temporary"));
    ASSERT_TRUE(pumpUntil([&] { return navigator.top()->name() == routes::changePassword; }));
    EXPECT_EQ(routeNames(), QStringList({routes::changePassword}));
    EXPECT_EQ(navigator.top()->arguments().value(QStringLiteral("forced")), QVariant(true));
}

TEST_F(EntryScreens, FailureNoticesWaitTheirTurnAndLastThirtySeconds)
{
    answer("/login", HttpAnswer::json(R"({"success":false})"));
    notices().show(QStringLiteral("earlier"), 4'000, true);
    SignInScreenState screen;
    // Goes to the holder directly, past the page's field checks. The notice still appears because
    // the screen listens to its holder.
    runTask(screen.holder().onEmailSignIn(QStringLiteral("a@b"), QStringLiteral("password")));
    EXPECT_EQ(notices().text(), QStringLiteral("earlier"));
    // The first notice's 4,000 ms run out and the waiting one takes its place. Its own time starts
    // now and not when it was queued: it still shows after 29,999 ms and goes at 30,000.
    scheduler.advance(std::chrono::milliseconds(4'000));
    EXPECT_EQ(notices().text(), QStringLiteral("Connexion impossible."));
    scheduler.advance(std::chrono::milliseconds(29'999));
    EXPECT_TRUE(notices().showing());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(notices().showing());

    // A long server message is cut and shown as one line.
    answer("/login", HttpAnswer::json("{\"success\":false,\"message\":\"<b>x</b>\\n" + QByteArray(400, 'y') + "\"}"));
    runTask(screen.holder().onEmailSignIn(QStringLiteral("a@b"), QStringLiteral("password")));
    // The line break has become a space and the tags stay as plain characters. "<b>x</b> " takes 9
    // characters and 291 of the 400 y's fit after it, so the cut falls at 300, followed by the
    // ellipsis.
    EXPECT_EQ(notices().text(), QStringLiteral("<b>x</b> ") + QString(291, QLatin1Char('y')) + QChar(0x2026));
}

TEST_F(EntryScreens, AFailedSignInsNoticeGoesWhenALaterOneSucceeds)
{
    // Ties the notices to this navigator. The scheduler is never advanced in this test, so the
    // notice cannot vanish by running out of time; it has to go because of the later success.
    notices().follow(&navigator);
    answer("/login", HttpAnswer::json(R"({"success":false,"message":"Mot de passe erroné"})"));
    SignInScreenState screen;
    screen.setAuth(&auth);
    screen.setNavigator(&navigator);
    // Long enough to pass the page's length check, so the refusal comes from the service.
    screen.submit(QStringLiteral("zoe@example.org"), QStringLiteral("wrong pass"));
    ASSERT_TRUE(pumpUntil([&] { return notices().showing(); }));
    EXPECT_EQ(notices().text(), QStringLiteral("Mot de passe erroné"));

    answer("/login", HttpAnswer::json(signedInAnswer()));
    screen.submit(QStringLiteral("zoe@example.org"), QStringLiteral("right pass"));
    ASSERT_TRUE(pumpUntil([&] { return navigator.top()->name() == routes::init; }));
    EXPECT_FALSE(notices().showing());
    // The notice centre outlives the fixture's navigator and must not keep following it.
    notices().follow(nullptr);
}

TEST_F(EntryScreens, SignUpSendsNothingUntilTheTermsAreAccepted)
{
    answer("/register", HttpAnswer::json(signedInAnswer()));
    SignUpScreenState screen;
    screen.setAuth(&auth);
    screen.setNavigator(&navigator);
    navigator.pushNamedRoute(routes::signUp);

    // The fields are valid, the lone space in the name included, so the terms are the one thing
    // that holds the request back.
    screen.submit(QStringLiteral(" "), QStringLiteral(" zoe@example.org "), QStringLiteral("12345678"), QStringLiteral("12345678"));
    EXPECT_EQ(notices().text(), QStringLiteral("Veuillez accepter les conditions d'utilisation."));
    scheduler.advance(std::chrono::milliseconds(4'000));
    EXPECT_FALSE(notices().showing());
    EXPECT_TRUE(requests("/register").isEmpty());

    screen.toggleTerms();
    screen.submit(QStringLiteral(" "), QStringLiteral(" zoe@example.org "), QStringLiteral("12345678"), QStringLiteral("12345678"));
    ASSERT_TRUE(pumpUntil([&] { return navigator.top()->name() == routes::init; }));
    // The name's single space passed the check on the page and is trimmed to an empty string on
    // the way out; the address is trimmed too.
    EXPECT_EQ(requests("/register").first().body, QByteArray(R"({"name":"","email":"zoe@example.org","password":"12345678"})"));
    // The sign-up route was replaced; sign-in stays below.
    EXPECT_EQ(routeNames(), QStringList({routes::signIn, routes::init}));
    EXPECT_TRUE(screen.termsUrl().endsWith(QStringLiteral("/conditions-utilisation?lang=fr")));
}

TEST_F(EntryScreens, GoogleFlowsOfBothScreens)
{
    setCurrentLanguageCode(QStringLiteral("en"));
    {
        SCOPED_TRACE("cancelled in the browser");
        // Closing the browser is the user's choice and not a failure. The flow ends without a
        // notice, and neither the token endpoint nor the account service hears of it.
        googleAnswers(true);
        SignInScreenState screen;
        screen.setNavigator(&navigator);
        runTask(screen.runGoogleFlow());
        EXPECT_FALSE(notices().showing());
        EXPECT_FALSE(screen.googleBusy());
        EXPECT_TRUE(requests("/auth/google/check").isEmpty());
        EXPECT_TRUE(server.requests("/token").isEmpty());
    }
    {
        SCOPED_TRACE("terms unticked");
        googleAnswers(false);
        // The cancelled flow above already opened the browser once, so the count starts again.
        browserOpened = 0;
        SignUpScreenState screen;
        runTask(screen.runGoogleFlow());
        EXPECT_EQ(browserOpened, 0);
        EXPECT_EQ(notices().text(), QStringLiteral("Please accept the terms of use."));
        notices().hideCurrent();
    }
    {
        SCOPED_TRACE("existing account from sign-up");
        // An account exists, so the flow skips the confirmation page and signs in at once. The
        // body checked below carries the token alone, without a name.
        answer("/auth/google/check", HttpAnswer::json(R"({"success":true,"data":{"exists":true}})"));
        answer("/auth/google", HttpAnswer::json(signedInAnswer()));
        navigator.pushNamedRoute(routes::signUp);
        SignUpScreenState screen;
        screen.setAuth(&auth);
        screen.setNavigator(&navigator);
        screen.setTermsAccepted(true);
        runTask(screen.runGoogleFlow());
        ASSERT_TRUE(pumpUntil([&] { return navigator.top()->name() == routes::init; }));
        EXPECT_EQ(routeNames(), QStringList({routes::signIn, routes::init}));
        EXPECT_EQ(requests("/auth/google").first().body, QByteArray(R"({"id_token":"h.eyJuYW1lIjoiWm_DqSJ9.s"})"));
        EXPECT_FALSE(screen.googleBusy());
    }
}

TEST_F(EntryScreens, NewGoogleIdentityIsConfirmedOrLeftAlone)
{
    googleAnswers(false);
    answer("/auth/google/check", HttpAnswer::json(R"({"success":true,"data":{"exists":false}})"));
    answer("/auth/google", HttpAnswer::json(signedInAnswer()));
    SignInScreenState screen;
    screen.setAuth(&auth);
    screen.setNavigator(&navigator);

    // Back from the confirmation page: nothing is created.
    QCoro::Task<void> first = screen.runGoogleFlow();
    // Two routes: sign-in with the confirmation page on top. The flow is now suspended until that
    // page closes, which is why the screen still counts as busy.
    ASSERT_TRUE(pumpUntil([&] { return navigator.depth() == 2; }));
    EXPECT_TRUE(screen.googleBusy());
    EXPECT_EQ(navigator.top()->arguments().value(QStringLiteral("name")), QVariant(QStringLiteral("Zoé")));
    // Closes the page without a result, as Back does. The suspended flow then has to end by
    // itself, with no notice and no sign-in request.
    navigator.maybePop();
    runTask(std::move(first));
    EXPECT_FALSE(screen.googleBusy());
    EXPECT_FALSE(notices().showing());
    EXPECT_TRUE(requests("/auth/google").isEmpty());

    // Confirmed with a changed name: sent trimmed, then the start screen.
    QCoro::Task<void> second = screen.runGoogleFlow();
    ASSERT_TRUE(pumpUntil([&] { return navigator.depth() == 2; }));
    // Takes the part of the page that QML would create for the pushed route; the name it offers
    // comes from the route's arguments.
    GoogleConfirmScreenState confirm;
    confirm.setNavigator(&navigator);
    confirm.setRoute(navigator.top());
    EXPECT_EQ(confirm.initialName(), QStringLiteral("Zoé"));
    // Hands the name to the waiting flow by closing the route. The flow's own task then runs on
    // and sends the sign-in request.
    runTask(confirm.confirmName(QStringLiteral("  Zoé Martin ")));
    runTask(std::move(second));
    // first() is the right record here, because the abandoned attempt above was shown to send
    // none.
    EXPECT_EQ(requests("/auth/google").first().body, QByteArray(R"({"id_token":"h.eyJuYW1lIjoiWm_DqSJ9.s","name":"Zoé Martin"})"));
    EXPECT_EQ(routeNames(), QStringList({routes::init}));
    EXPECT_EQ(auth.state().status, AuthenticationStatus::authenticated);
}

TEST_F(EntryScreens, GoogleFailuresBecomeNotices)
{
    setCurrentLanguageCode(QStringLiteral("en"));
    // Returning false reports that no browser opened, so the flow fails at its first step.
    setExternalLauncherForTests([](const QUrl &) { return false; });
    SignInScreenState screen;
    runTask(screen.runGoogleFlow());
    EXPECT_EQ(notices().text(), QStringLiteral("Google sign-in failed. No browser could be opened."));
    // Cleared before the next failure, which would otherwise wait behind this notice and leave the
    // old text on display.
    notices().hideCurrent();
    setCurrentLanguageCode(QStringLiteral("fr"));
    runTask(screen.runGoogleFlow());
    EXPECT_EQ(notices().text(), QStringLiteral("Connexion Google impossible. Aucun navigateur n'a pu être ouvert."));
    notices().hideCurrent();
    setCurrentLanguageCode(QStringLiteral("en"));

    googleAnswers(false);
    // A refusal that carries a message is shown in the service's own words, without the "Google
    // sign-in failed." in front.
    answer("/auth/google/check", HttpAnswer::json(R"({"success":false,"message":"Google account disabled"})"));
    runTask(screen.runGoogleFlow());
    EXPECT_EQ(notices().text(), QStringLiteral("Google account disabled"));
    scheduler.advance(std::chrono::milliseconds(29'999));
    EXPECT_TRUE(notices().showing());
    notices().hideCurrent();

    // The data is a list where an object is expected. The test fixes the start of the notice and
    // leaves the detail after it open.
    answer("/auth/google/check", HttpAnswer::json(R"({"success":true,"data":[1]})"));
    runTask(screen.runGoogleFlow());
    EXPECT_TRUE(notices().text().startsWith(QStringLiteral("Google sign-in failed. ")));
    EXPECT_FALSE(screen.googleBusy());
}

TEST_F(EntryScreens, ChangePasswordTable)
{
    struct Case {
        const char *name;
        HttpAnswer reply;
        bool signedIn;
        std::optional<QString> storedToken; // none: nothing stored (the mark stays)
        QString notice;
        bool left;
    };
    // An accepted change keeps the token already stored, even when the answer brings another, and
    // lifts the mark that forces a change. A 422 shows the password field's own message before the
    // general "Invalid", and an HTML error page falls back to the fixed text. After a failure the
    // user stays on the page.
    const QList<Case> cases = {
        {"user with another token",
         HttpAnswer::json(R"({"success":true,"message":"Done","data":{"user":{"id":7,"name":"Zoé N","email":"zoe@example.org","token":"other"}}})"),
         true, QStringLiteral("old-token"), QStringLiteral("Done"), true},
        {"no user", HttpAnswer::json(R"({"success":true})"), true, QStringLiteral("old-token"), QStringLiteral("Mot de passe modifié."), true},
        {"nobody signed in", HttpAnswer::json(R"({"success":true})"), false, std::nullopt, QStringLiteral("Mot de passe modifié."), true},
        {"422", HttpAnswer::json(R"({"message":"Invalid","errors":{"password":["Trop court"],"x":["y"]}})").withStatus(422), true,
         std::nullopt, QStringLiteral("Trop court"), false},
        {"500", HttpAnswer::bytes("<html>oops</html>", "text/html").withStatus(500), true, std::nullopt,
         QStringLiteral("Modification impossible. Réessayez."), false},
        {"2xx refused", HttpAnswer::json(R"({"success":false,"message":"Mot de passe actuel incorrect"})"), true, std::nullopt,
         QStringLiteral("Mot de passe actuel incorrect"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer("/password", c.reply);
        // A holder for each row, so that one row's signed-in user cannot reach the "nobody signed
        // in" row.
        AuthHolder holder;
        AccountUser marked = user();
        marked.mustChangePassword = true;
        if (c.signedIn)
            signIn(holder, marked);
        // A successful row ends on the start route, so the stack is set back to the forced page
        // alone.
        navigator.replaceAllWith(routes::changePassword, {{QStringLiteral("forced"), true}});
        ChangePasswordScreenState screen;
        screen.setAuth(&holder);
        screen.setNavigator(&navigator);
        screen.setForced(true);
        // In forced mode the current password is not asked for, so the value given here must not
        // appear in the request body.
        runTask(screen.savePassword(QStringLiteral("ignored"), QStringLiteral("new secret"), QStringLiteral("new secret")));
        // last(), because the server's record grows from row to row.
        EXPECT_EQ(bodyOf(requests("/password").last()).contains(QStringLiteral("current_password")), false);
        EXPECT_EQ(notices().text(), c.notice);
        EXPECT_EQ(routeNames(), QStringList({c.left ? routes::init : routes::changePassword}));
        if (c.storedToken) {
            ASSERT_TRUE(holder.state().user);
            EXPECT_EQ(holder.state().user->token, c.storedToken);
            EXPECT_FALSE(holder.state().user->mustChangePassword);
        } else if (c.signedIn) {
            // A refused change leaves the mark in place, so the user must still change the
            // password.
            EXPECT_TRUE(holder.state().user->mustChangePassword);
        }
        EXPECT_FALSE(screen.saving());
        notices().hideCurrent();
    }
}

TEST_F(EntryScreens, ForcedSignOutDoesNotWaitForTheService)
{
    // Holds the service's answer back for the whole check, so a sign-out that waited for it would
    // never finish.
    HttpGate never;
    answer("/logout", HttpAnswer::json("{}").heldBy(never));
    signIn(auth);
    ChangePasswordScreenState screen;
    screen.setAuth(&auth);
    screen.setForced(true);
    screen.signOut();
    // Checked straight after the call, without turning the event loop: the local session ends
    // first and the service is told afterwards.
    EXPECT_EQ(auth.state().status, AuthenticationStatus::unauthenticated);
    ASSERT_TRUE(server.waitForRequests("/api/v1/logout", 1));
    // The session is already cleared, yet the request still carries its token, so the token has to
    // be taken before the clearing.
    EXPECT_EQ(requests("/logout").first().header("Authorization"), QByteArray("Bearer old-token"));
    // Lets the held answer go before the server is taken down.
    never.release();
}

TEST_F(EntryScreens, ForgotPasswordGivesANeutralAnswer)
{
    // Replies are used up in order: the first request is refused and the second gets the 500. The
    // empty address below is stopped on the page and uses none.
    answer("/password/forgot", QList<HttpAnswer>{HttpAnswer::json(R"({"success":false})"),
                                                 HttpAnswer::json(R"({"message":"boom"})").withStatus(500)});
    SignInScreenState signInScreen;
    signInScreen.setNavigator(&navigator);
    signInScreen.openForgotPassword(QStringLiteral("  zoe@example.org "));
    EXPECT_EQ(navigator.top()->arguments().value(QStringLiteral("email")), QVariant(QStringLiteral("zoe@example.org")));

    ForgotPasswordScreenState screen;
    runTask(screen.sendEmail(QString()));
    EXPECT_EQ(screen.emailError(), QStringLiteral("Email invalide"));
    // The service refuses, and the page still shows the usual sentence, so the answer does not
    // tell whether an account exists for the address.
    runTask(screen.sendEmail(QStringLiteral(" zoe@example.org ")));
    EXPECT_EQ(bodyOf(requests("/password/forgot").first()).value(QStringLiteral("email")), QStringLiteral("zoe@example.org"));
    EXPECT_EQ(screen.sentMessage(),
              QStringLiteral("Si un compte existe pour cette adresse, un mot de passe temporaire vient d'y être envoyé."));

    ForgotPasswordScreenState failing;
    // A server error is different: the page does not claim that a mail was sent, and the service's
    // message appears as a notice.
    runTask(failing.sendEmail(QStringLiteral("zoe@example.org")));
    EXPECT_FALSE(failing.sent());
    EXPECT_EQ(notices().text(), QStringLiteral("boom"));
}

} // namespace telvora::test

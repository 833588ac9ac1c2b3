// telvora-demo started as its own process and driven by the real clients: the account client,
// the Xtream client and download jobs, the guide and M3U imports, and libmpv.

#include "account/account_api_client.h"
#include "account/account_entry.h"
#include "account/google_sign_in.h"
#include "account/account_fixture.h"
#include "account/auth_holder.h"
#include "account/google_confirm_screen_state.h"
#include "account/sign_in_screen_state.h"
#include "account/sign_up_screen_state.h"
#include "account/startup_screen_state.h"
#include "base/workers.h"
#include "library/controlled_categories.h"
#include "player/mpv_media_player.h"
#include "sources/catalogue_downloads.h"
#include "sources/guide_import.h"
#include "sources/m3u.h"
#include "sources/source_test_support.h"
#include "sources/xtream_client.h"
#include "shell/navigation/app_routes.h"
#include "shell/ui/display_elements.h"
#include "support/process_end.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace telvora;
using namespace telvora::test;

namespace {

// Small enough for a quick run, past one piece of the streamed lists (200 items).
constexpr int kLive = 230;
// Half as many films again as channels: 230 + 115 = 345. The series number is written out, so a
// new kLive does not move it here.
constexpr int kFilms = kLive + kLive / 2;
constexpr int kSeries = 500;

// The stand-in on free ports, its media cache in a temporary folder.
class DemoProcess {
public:
    // Starts the process and waits up to 20 s until its banner is there or it has ended. The
    // addresses are then cut out of the banner, since only the process knows which ports it was
    // given; after a failed start they stay empty, which SetUp looks for.
    DemoProcess()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_cache.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TELVORA_DEMO_PATH),
                        {"--account-port", "0", "--panel-port", "0", "--size", QString::number(kLive)});
        QByteArray banner;
        // The banner may arrive in pieces, so it is gathered until this label. The four addresses
        // read below have to be printed before it.
        pumpUntil([&] {
            banner += m_process.readAllStandardOutput();
            return banner.contains("Media cache:") || m_process.state() == QProcess::NotRunning;
        }, 20'000);
        // Gives the first run of non-blank characters after the label, or an empty string when the
        // label is not there. The label goes into the pattern as it is, so it must hold no
        // character special to regular expressions.
        const auto line = [&banner](const char *label) {
            const QRegularExpression pattern(QStringLiteral("%1\\s+(\\S+)").arg(QLatin1String(label)));
            return pattern.match(QString::fromUtf8(banner)).captured(1);
        };
        accountApi = line("Account service:");
        web = line("Web and Google:");
        panel = line("Xtream panel:");
        m3u = line("M3U link:");
    }
    ~DemoProcess() { stop(); }

    // Ends it as scripts/run does; true when it ended by itself, with status 0.
    bool stop() { return endCleanly(m_process); }

    XtreamCredentials credentials(const QString &password = QStringLiteral("demo-panel")) const
    {
        return {panel, QStringLiteral("demo"), password};
    }

    QString accountApi, web, panel, m3u;

private:
    // Declared before m_process and so destroyed after it: the folder is removed once the process
    // is gone.
    QTemporaryDir m_cache;
    QProcess m_process;
};

// googletest builds a new fixture for each test, so each gets its own process, with the accounts
// as they are at the start. Changes made by one test, such as a new password, do not reach the
// next.
class DemoServices : public CatalogueDbTest {
protected:
    void SetUp() override
    {
        CatalogueDbTest::SetUp();
        ASSERT_FALSE(demo.panel.isEmpty()) << "telvora-demo did not start";
        closeSecureStoreForTests();
        runTask(loadSecureStore(std::make_shared<RecordingSecureBackend>()));
        setAccountClientSettingsForTests(AccountClientSettings{demo.accountApi});
        // The texts are compared in English, and the service answers in French when
        // Accept-Language begins with fr.
        setCurrentLanguageCode(QStringLiteral("en"));
    }
    void TearDown() override
    {
        setCurrentLanguageCode(std::nullopt);
        setAccountClientSettingsForTests(std::nullopt);
        closeSecureStoreForTests();
        CatalogueDbTest::TearDown();
    }

    CatalogueTarget target(CatalogueKindDb kind, const char *playlist = "p1") const
    {
        return CatalogueTarget(kind, QString::fromLatin1(playlist));
    }

    DemoProcess demo;
};

struct Refusal {
    int status = 0;
    std::optional<QString> text;
};

// Runs the call to its end and turns its exception into values a test can compare. A failure that
// is not an HTTP status gives -1 with its own message, so it cannot pass for an expected refusal.
Refusal refusalOf(QCoro::Task<ApiEnvelope> task)
{
    try {
        runTask(std::move(task));
    } catch (const HttpStatusError &e) {
        return {e.status(), accountErrorText(e)};
    } catch (const std::exception &e) {
        return {-1, QString::fromUtf8(e.what())};
    }
    // Nothing was thrown; 200 is assumed, not read from the answer.
    return {200, std::nullopt};
}

// The token lies beside the user object, not in it, so the two are joined here. A missing key
// reads as an empty object or an empty string.
AccountUser signedInUser(const ApiEnvelope &envelope)
{
    const QJsonObject data = envelope.data.toObject();
    return AccountUser::fromJson(data.value(QLatin1String("user")).toObject(), data.value(QLatin1String("token")).toString());
}

} // namespace

// One session from the first sign-in to the logout. The steps build on each other: the refusals
// come before any session, the reset password replaces the first one, and the process is stopped
// last, as the probes need it running.
TEST_F(DemoServices, AccountServiceSignsInKeepsTheSessionAndRefusesWhatItShould)
{
    AccountApiClient client;
    const QString email = QStringLiteral("demo@telvora.test");
    // The call is a function, so each request starts in its turn in the loop and not while the
    // table is built.
    struct Case {
        const char *name;
        std::function<QCoro::Task<ApiEnvelope>()> call;
        int status;
        const char *text;
    } cases[] = {
        {"wrong password", [&] { return client.login(email, QStringLiteral("not-the-password")); }, 401,
         "These credentials do not match our records."},
        {"unknown user", [&] { return client.login(QStringLiteral("nobody@telvora.test"), QStringLiteral("telvora-demo")); },
         401, "These credentials do not match our records."},
        {"e-mail without at sign", [&] { return client.login(QStringLiteral("demo"), QStringLiteral("telvora-demo")); }, 422,
         "The email must be a valid email address."},
        {"address in use", [&] { return client.registerAccount(QStringLiteral("Demo"), email, QStringLiteral("long-enough")); },
         422, "This email is already in use."},
        {"first field's error first",
         [&] { return client.registerAccount(QStringLiteral(" "), QStringLiteral("x"), QStringLiteral("short")); }, 422,
         "The name is required."},
        {"short password",
         [&] { return client.registerAccount(QStringLiteral("Zoé"), QStringLiteral("zoe@telvora.test"), QStringLiteral("1234567")); },
         422, "The password must be at least 8 characters."},
        {"change without a session", [&] { return client.changePassword(QStringLiteral("telvora-demo"), QStringLiteral("long-enough")); },
         401, "Unauthenticated."},
    };
    // Where all three fields are wrong, the text is the name's, the first the service checks. The
    // password 1234567 has seven characters, one below the limit.
    for (const Case &c : cases) {
        const Refusal refusal = refusalOf(c.call());
        EXPECT_EQ(refusal.status, c.status) << c.name;
        EXPECT_EQ(refusal.text, QString::fromUtf8(c.text)) << c.name;
    }
    EXPECT_EQ(runTask(probeSession()), SessionCheck::invalid);

    const AccountUser user = signedInUser(runTask(client.login(email, QStringLiteral("telvora-demo"))));
    EXPECT_EQ(user.email, email);
    EXPECT_FALSE(user.mustChangePassword);
    AuthHolder holder;
    // probeSession() takes no user and goes by the saved one, so the user is stored before it is
    // asked.
    runTask(holder.setStatus(AuthenticationStatus::authenticated, user));
    EXPECT_EQ(runTask(probeSession()), SessionCheck::valid);

    // The refreshed token replaces the old one, which the service no longer takes.
    runTask(holder.refreshSession());
    // Read back from the store, not from the holder, to show that the new token was saved.
    const std::optional<AccountUser> refreshed = loadStoredUser();
    ASSERT_TRUE(refreshed && refreshed->token);
    EXPECT_NE(*refreshed->token, *user.token);
    EXPECT_EQ(runTask(probeSession()), SessionCheck::valid);
    // Puts the old token back for one probe; the service dropped it at the refresh and answers
    // 401. The refreshed user is saved again right after, as the calls below need a live session.
    runTask(AuthHolder::saveUser(user));
    EXPECT_EQ(runTask(probeSession()), SessionCheck::invalid);
    runTask(AuthHolder::saveUser(*refreshed));

    EXPECT_EQ(refusalOf(client.changePassword(QStringLiteral("wrong"), QStringLiteral("long-enough"))).text,
              QStringLiteral("The current password is incorrect."));

    // A forgotten password: the temporary one signs in and the session asks for a new one first.
    runTask(client.forgotPassword(email));
    const AccountUser temporary = signedInUser(runTask(client.login(email, QStringLiteral("temporary-1"))));
    EXPECT_TRUE(temporary.mustChangePassword);
    runTask(holder.setStatus(AuthenticationStatus::authenticated, temporary));
    // The token is accepted, but /me answers 403 with a reason until the password is changed.
    EXPECT_EQ(runTask(probeSession()), SessionCheck::passwordChangeRequired);
    // The service takes a change without the current password only while a new one is being asked
    // for; after this call it would be refused.
    const ApiEnvelope changed = runTask(client.changePassword(std::nullopt, QStringLiteral("brand-new-pass")));
    // The default is true, so a missing key fails the check instead of passing it.
    EXPECT_FALSE(changed.data.toObject().value(QLatin1String("user")).toObject().value(QLatin1String("must_change_password")).toBool(true));
    EXPECT_EQ(runTask(probeSession()), SessionCheck::valid);
    EXPECT_EQ(refusalOf(client.login(email, QStringLiteral("telvora-demo"))).status, 401);
    EXPECT_EQ(signedInUser(runTask(client.login(email, QStringLiteral("brand-new-pass")))).id, user.id);

    runTask(client.logout());
    EXPECT_EQ(runTask(probeSession()), SessionCheck::invalid);
    // Called here for its result; the destructor calls it again on the ended process and ignores
    // what it returns.
    EXPECT_TRUE(demo.stop()) << "telvora-demo did not end cleanly on SIGTERM";
}

namespace {

struct Redirect {
    int status = 0;
    QUrl location;
    QByteArray body;
};

// GET without a form, POST with one. The choice goes by null, not by empty: an empty but non-null
// body is still posted.
Redirect fetch(const QUrl &url, const QByteArray &formBody = {})
{
    QNetworkAccessManager nam;
    // A proxy set on the machine must not get between the test and the loopback address.
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    // The 302 itself is what the test looks at; followed, it would lead to a port where this test
    // has no listener.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply;
    if (formBody.isNull()) {
        reply = nam.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = nam.post(request, formBody);
    }
    pumpUntil([reply] { return reply->isFinished(); });
    Redirect out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 QUrl::fromEncoded(reply->rawHeader("Location")), reply->readAll()};
    delete reply;
    return out;
}

// The PKCE S256 challenge: 32 bytes of SHA-256 become 43 characters without padding. The service
// builds the same form from the verifier, and a trailing = would make the two differ.
QByteArray challengeOf(const QByteArray &verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

TEST_F(DemoServices, GoogleEndpointsGiveACodeToLoopbackOnlyAndCheckTheVerifier)
{
    const QByteArray verifier = "a-verifier-of-forty-three-characters-000000";
    const QString loopback = QStringLiteral("http://127.0.0.1:45678");
    const auto authorize = [&](const QString &redirect, const char *method) {
        QUrlQuery query;
        // The values are given already escaped. st%2Bate%2F1 stands for st+ate/1: a bare plus sign
        // would be read as a space, so this state shows whether it survives the way there and
        // back.
        query.setQueryItems({{"client_id", "demo-client"},
                             {"redirect_uri", QString::fromLatin1(QUrl::toPercentEncoding(redirect))},
                             {"response_type", "code"},
                             {"scope", "openid+email+profile"},
                             {"code_challenge", QString::fromLatin1(challengeOf(verifier))},
                             {"code_challenge_method", QString::fromLatin1(method)},
                             {"state", "st%2Bate%2F1"},
                             {"prompt", "select_account"}});
        return fetch(QUrl(demo.web + QStringLiteral("/o/oauth2/v2/auth?") + query.toString(QUrl::FullyEncoded)));
    };
    // One thing is wrong in each: the host, the scheme, the challenge method. The other parameters
    // are good, so nothing else can cause the 400.
    EXPECT_EQ(authorize(QStringLiteral("http://evil.example:45678"), "S256").status, 400);
    EXPECT_EQ(authorize(QStringLiteral("https://127.0.0.1:45678"), "S256").status, 400);
    EXPECT_EQ(authorize(loopback, "plain").status, 400);

    const auto code = [&] {
        const Redirect redirect = authorize(loopback, "S256");
        EXPECT_EQ(redirect.status, 302);
        EXPECT_EQ(redirect.location.toString(QUrl::RemoveQuery), loopback);
        EXPECT_EQ(QUrlQuery(redirect.location).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), QStringLiteral("st+ate/1"));
        return QUrlQuery(redirect.location).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).toLatin1();
    };
    const auto exchange = [&](const QByteArray &granted, const QByteArray &withVerifier) {
        return fetch(QUrl(demo.web + QStringLiteral("/token")),
                     "client_id=demo-client&client_secret=secret&code=" + QUrl::toPercentEncoding(granted) +
                         "&code_verifier=" + withVerifier + "&grant_type=authorization_code&redirect_uri=" +
                         QUrl::toPercentEncoding(loopback));
    };
    // The wrong verifier spends the code too, so the right one comes too late with the same code.
    const QByteArray first = code();
    EXPECT_EQ(exchange(first, "another-verifier").status, 400);
    EXPECT_EQ(exchange(first, verifier).status, 400) << "a code serves once";
    const Redirect tokens = exchange(code(), verifier);
    ASSERT_EQ(tokens.status, 200) << tokens.body.constData();
    const QString idToken = QJsonDocument::fromJson(tokens.body).object().value(QLatin1String("id_token")).toString();
    const QStringList parts = idToken.split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 3);
    const QJsonObject payload =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding)).object();
    EXPECT_EQ(payload.value(QLatin1String("email")).toString(), QStringLiteral("google.demo@telvora.test"));

    // The service knows the identity once an account was made for it, under the name confirmed.
    AccountApiClient client;
    const auto exists = [&] {
        return runTask(client.checkGoogleAccount(idToken)).data.toObject().value(QLatin1String("exists")).toBool();
    };
    EXPECT_EQ(refusalOf(client.checkGoogleAccount(QStringLiteral("a.forged.token"))).status, 401);
    EXPECT_FALSE(exists());
    EXPECT_EQ(refusalOf(client.googleAuth(idToken, QStringLiteral(" "))).text, QStringLiteral("The name is required."));
    const AccountUser created = signedInUser(runTask(client.googleAuth(idToken, QStringLiteral("Zoé Demo"))));
    EXPECT_EQ(created.name, QStringLiteral("Zoé Demo"));
    EXPECT_TRUE(exists());
    EXPECT_EQ(signedInUser(runTask(client.googleAuth(idToken))).id, created.id);
}

// The entry screens' states over the stand-in: e-mail sign-in, sign-up, and the Google flow
// with a browser that follows the authorization page's redirect to our loopback page.
TEST_F(DemoServices, EntryScreensSignInSignUpAndGoogleEndToEnd)
{
    Navigator navigator(std::make_shared<AppRouteTable>());
    AuthHolder auth;
    {
        navigator.replaceAllWith(routes::signIn);
        SignInScreenState screen;
        screen.setAuth(&auth);
        screen.setNavigator(&navigator);
        screen.submit(QStringLiteral(" demo@telvora.test "), QStringLiteral("telvora-demo"));
        ASSERT_TRUE(pumpUntil([&] { return navigator.top()->name() == routes::init; }));
        EXPECT_EQ(auth.state().user->email, QStringLiteral("demo@telvora.test"));
    }
    {
        // Leaves init, where the block before ended; otherwise the wait below would be over at
        // once.
        navigator.replaceAllWith(routes::signIn);
        navigator.pushNamedRoute(routes::signUp);
        SignUpScreenState screen;
        screen.setAuth(&auth);
        screen.setNavigator(&navigator);
        screen.setTermsAccepted(true);
        screen.submit(QStringLiteral("New Viewer"), QStringLiteral("new.viewer@telvora.test"), QStringLiteral("a long password"),
                      QStringLiteral("a long password"));
        ASSERT_TRUE(pumpUntil([&] { return navigator.top()->name() == routes::init; }));
        EXPECT_EQ(auth.state().user->name, QStringLiteral("New Viewer"));
    }
    {
        setGoogleSignInSettingsForTests(GoogleSignInSettings{QStringLiteral("demo-client"), QStringLiteral("fake-secret"), demo.web,
                                                             demo.web, 10'000, 5'000});
        bool pageSeen = false;
        // Called in place of opening a browser. It starts the visit and returns at once, so the
        // flow can go on to wait for the redirect.
        setExternalLauncherForTests([&](const QUrl &url) {
            // The URL and the pointer are parameters, not captures: parameters are copied into the
            // coroutine's frame, while captures would go with this temporary lambda before the
            // visit is over. The flag must outlive the visit.
            [](QUrl address, bool *seen) -> QCoro::Task<void> {
                HttpClient browser;
                QCoro::Task<HttpResponse> visiting = browser.get(address.toString(QUrl::FullyEncoded));
                const HttpResponse page = co_await visiting;
                *seen = page.body == oauthResultPage(true);
            }(url, &pageSeen);
            return true;
        });
        navigator.replaceAllWith(routes::signIn);
        SignInScreenState screen;
        screen.setAuth(&auth);
        screen.setNavigator(&navigator);
        // Kept as a task and not awaited yet: the flow ends only after a name is confirmed further
        // down.
        QCoro::Task<void> flow = screen.runGoogleFlow();
        // Two deep means that the confirmation has been pushed on top of the sign-in page.
        ASSERT_TRUE(pumpUntil([&] { return navigator.depth() == 2; }));
        GoogleConfirmScreenState confirm;
        confirm.setNavigator(&navigator);
        confirm.setRoute(navigator.top());
        EXPECT_EQ(confirm.email(), QStringLiteral("google.demo@telvora.test"));
        runTask(confirm.confirmName(QStringLiteral(" Zoé Demo ")));
        runTask(std::move(flow));
        EXPECT_TRUE(pageSeen);
        EXPECT_EQ(navigator.routeNames(), QStringList({routes::init}));
        EXPECT_EQ(auth.state().user->name, QStringLiteral("Zoé Demo"));
        // The launcher holds a reference to pageSeen, so it is taken out before the block ends.
        setExternalLauncherForTests({});
        setGoogleSignInSettingsForTests(std::nullopt);
    }
}

TEST_F(DemoServices, XtreamDownloadsImportTheGeneratedCatalogueAndItsDetails)
{
    // The job fails with the text passed in for a refused login, so the caller chooses the
    // wording.
    EXPECT_EQ(jobFailure<InvalidCredentialsError>(
                  runChannelDownload(demo.credentials(QStringLiteral("wrong")), QStringLiteral("Unnamed"),
                                     QStringLiteral("Wrong login"), target(CatalogueKindDb::channels))),
              QStringLiteral("Wrong login"));
    const ChannelDownloadResult live = awaitFuture(
        runChannelDownload(demo.credentials(), QStringLiteral("Unnamed"), QStringLiteral("Wrong login"), target(CatalogueKindDb::channels)));
    EXPECT_EQ(live.count, kLive);
    ASSERT_TRUE(live.expiry.has_value());
    EXPECT_EQ(awaitFuture(runFilmDownload(demo.credentials(), QStringLiteral("Unnamed"), target(CatalogueKindDb::movies))), kFilms);
    EXPECT_EQ(awaitFuture(runSeriesDownload(demo.credentials(), QStringLiteral("Unnamed"), target(CatalogueKindDb::series))), kSeries);

    // Every channel has its category; some categories are adult ones, some names right to left.
    const qint64 gen = currentGen(CatalogueKindDb::channels);
    // Rows are counted in the current generation only, so that none from another import is
    // included.
    EXPECT_EQ(db().queryInteger(QStringLiteral("SELECT count(DISTINCT category) FROM channels WHERE playlist = 'p1' AND gen = ? "
                                               "AND category IS NOT NULL"), {gen}),
              40);
    int adult = 0;
    for (const DbRow &r : db().query(QStringLiteral("SELECT DISTINCT category FROM channels WHERE playlist = 'p1' AND gen = ?"), {gen}))
        adult += isAdultCategory(r.text(QStringLiteral("category"))) ? 1 : 0;
    EXPECT_EQ(adult, 4);
    const QStringList names = currentNames(CatalogueKindDb::channels);
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const QString &n) { return n.isRightToLeft(); }));

    HttpClient http;
    XtreamClient client(http);
    const FilmInfo film = runTask(client.filmInfo(demo.credentials(), QStringLiteral("7")));
    EXPECT_TRUE(film.plot && !film.plot->isEmpty());
    EXPECT_TRUE(film.releaseDate && !film.releaseDate->isEmpty());
    const SeriesInfo series = runTask(client.seriesInfo(demo.credentials(), QStringLiteral("3")));
    // Series 3 (index 2): three seasons of six episodes.
    EXPECT_EQ(series.episodes().size(), 18u);
    EXPECT_EQ(series.seasons().size(), 3u);
    // Programme times are in microseconds, hence the milliseconds times 1000.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    const ProgrammePtr onNow = runTask(client.shortEpgNow(demo.credentials(), QStringLiteral("12")));
    ASSERT_TRUE(onNow);
    // The start counts as on and the stop does not, so one programme can follow another without a
    // gap or an overlap.
    EXPECT_LE(onNow->start(), now);
    EXPECT_GT(onNow->stop(), now);
    EXPECT_FALSE(onNow->title().isEmpty());
}

TEST_F(DemoServices, GuideImportStoresAProgrammeOnNowForEveryChannel)
{
    const qint64 written = awaitFuture(importGuideInWorker(demo.credentials(), kGuideWindowMinutes, target(CatalogueKindDb::guide)));
    // More than eight programmes a channel on average: over 230 * 8 = 1840.
    EXPECT_GT(written, kLive * 8);
    // The guide table holds milliseconds.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Distinct channels are counted, so two programmes on at once in one channel could not hide a
    // channel without any.
    EXPECT_EQ(db().queryInteger(QStringLiteral("SELECT count(DISTINCT channel) FROM programs WHERE playlist = 'p1' AND gen = ? "
                                               "AND start <= ? AND stop > ?"),
                                {currentGen(CatalogueKindDb::guide), now, now}),
              kLive);
}

// The same catalogue goes in by two ways, the panel's lists as p1 and the playlist link as p2, and
// the stored rows are compared.
TEST_F(DemoServices, M3uLinkHoldsTheSameChannelsAsThePanel)
{
    awaitFuture(runChannelDownload(demo.credentials(), QStringLiteral("Unnamed"), QString(), target(CatalogueKindDb::channels)));
    const CatalogueTarget m3u = target(CatalogueKindDb::channels, "p2");
    // Copied, so that the closure run in the worker holds its own values and does not reach into
    // the fixture.
    const QString link = demo.m3u;
    EXPECT_EQ(awaitFuture(runInWorker([link, m3u] { return importM3uLink(link, QStringLiteral("Unnamed"), m3u); })), kLive);
    // One text per channel in stored order, so the comparison covers the order as well. The
    // generation is looked up for each playlist, as the two are imported apart.
    const auto rows = [this](const char *playlist) {
        QStringList out;
        for (const DbRow &r : db().query(QStringLiteral("SELECT name, url, logo, category FROM channels "
                                                        "WHERE playlist = ? AND gen = ? ORDER BY pos"),
                                         {QString::fromLatin1(playlist), currentGen(CatalogueKindDb::channels, QString::fromLatin1(playlist))}))
            out.append(QStringList{r.text("name"), r.text("url"), r.text("logo"), r.text("category")}.join('|'));
        return out;
    };
    // Two empty lists would be equal too, so the number is checked first.
    EXPECT_EQ(rows("p2").size(), kLive);
    EXPECT_EQ(rows("p2"), rows("p1"));
}

// Real playback runs alone (see tests/CMakeLists.txt).
class MpvDemoServices : public DemoServices {};

// One player opens the live channel and then the film, without a stop between them: opening the
// second has to end the first.
TEST_F(MpvDemoServices, PlaysALiveChannelAndAFilmWithTwoAudioTracksAndASubtitle)
{
    MediaPlayerConfig config;
    config.videoOutput = QStringLiteral("null");
    config.audioOutput = QStringLiteral("null");
    MpvMediaPlayer player(config);
    qint64 position = 0;
    QObject::connect(&player, &MediaPlayer::positionChanged, [&](qint64 us) { position = us; });

    // The first request of a channel waits while its clip is made.
    player.open(demo.panel + QStringLiteral("/live/demo/demo-panel/17.ts"), std::nullopt, {});
    // Positions are in microseconds: past 1.5 s the channel is really running and not only opened.
    ASSERT_TRUE(pumpUntil([&] { return player.state().playing && position > 1'500'000; }, 30'000)) << position;
    EXPECT_EQ(player.state().videoParams.width, 480);

    player.open(demo.panel + QStringLiteral("/movie/demo/demo-panel/5.mp4"), std::nullopt, {});
    ASSERT_TRUE(pumpUntil([&] { return player.state().tracks.audio.size() == 2; }, 30'000));
    const MediaTracks tracks = player.state().tracks;
    EXPECT_EQ(tracks.audio[0].language, QStringLiteral("eng"));
    EXPECT_EQ(tracks.audio[1].language, QStringLiteral("fre"));
    EXPECT_EQ(tracks.subtitle.size(), 1);
    EXPECT_TRUE(pumpUntil([&] { return player.state().durationMicros > 25'000'000; }, 10'000));
    // The stand-in tells which live streams were asked for and which are still being sent: the
    // channel's stream stopped when the film opened.
    const auto liveStreams = [&] {
        return QJsonDocument::fromJson(fetch(QUrl(demo.panel + QStringLiteral("/demo/live-streams"))).body).object();
    };
    // Waited for, since the closing of a connection takes a moment to reach the other side.
    EXPECT_TRUE(pumpUntil([&] { return liveStreams().value("open").toArray().isEmpty(); }, 10'000));
    // Exactly 17 and nothing else, so the film was not counted as a live stream.
    EXPECT_EQ(liveStreams().value("requested").toArray(), QJsonArray{17});
    player.dispose();
}

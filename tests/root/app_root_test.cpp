/*
 * Checks the application root as a whole: an AppRootState is built over the fixture's stores, then
 * driven through its navigator, its holders and its lifecycle calls. What a root takes up at its
 * start, such as the stored sign-in or the language, is prepared before it is constructed. The
 * later tests put QML windows, a local HTTP server and damaged files around the root and follow an
 * event through to the notice the user reads. Much of the state involved belongs to the process,
 * so tests put back what they changed.
 */
#include "account/account_config.h"
#include "account/account_records.h"
#include "base/clock.h"
#include "base/scheduler.h"
#include "browse/live_home_screen_state.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/table_spec.h"
#include "home/settings_screen_state.h"
#include "library/navigator_parental_dialogs.h"
#include "library/pin_pad_controller.h"
#include "player/player_memory_mode.h"
#include "root/app_root_state.h"
#include "shell/localization.h"
#include "shell/ui/notice_center.h"
#include "shell/ui/decoded_image_cache.h"
#include "sources/playlist_registry.h"
#include "support/damaged_catalogue.h"
#include "support/http_test_server.h"
#include "support/qml_scene.h"
#include "support/stores.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::pumpUntil;
using telvora::test::runTask;
using telvora::test::HttpAnswer;
using telvora::test::HttpGate;
using telvora::test::HttpTestServer;
using telvora::test::visibleQuickItem;

namespace {

// Gives a test its stores plus a clock and a scheduler that move only when the test advances them,
// so delays of minutes are checked without waiting.
class AppRootTest : public telvora::test::StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        setAppClock(&clock);
        setAppScheduler(&scheduler);
    }
    // The process holds plain pointers to the two members, so they are cleared before the fixture
    // dies with them. The order mirrors SetUp, with the stores going last.
    void TearDown() override
    {
        setAppScheduler(nullptr);
        setAppClock(nullptr);
        StoresTest::TearDown();
    }

    AccountUser user()
    {
        return AccountUser::fromJson(QJsonObject{{"id", 7}, {"name", "Ana"}, {"email", "ana@example.org"},
                                                 {"is_admin", false}, {"must_change_password", false}},
                                     QStringLiteral("token-1"));
    }

    // Writes the two secure entries that make a start count as signed in. Call it before
    // constructing the root: a root built without them starts at the sign-in screen.
    void signIn()
    {
        secureStoreCache().set(QStringLiteral("user"), user().toJsonText());
        secureStoreCache().set(QStringLiteral("log_in_status"), QStringLiteral("signedIn"));
    }

    // The navigator in a window of that size, as the main window shows it; null when the scene
    // does not load.
    static std::unique_ptr<QObject> showNavigator(QQmlEngine &engine, Navigator *navigator, int width, int height)
    {
        // Set before the component is created, because the scene's binding looks up rootNavigator
        // while it is being built.
        engine.rootContext()->setContextProperty(QStringLiteral("rootNavigator"), navigator);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            import Telvora.Shell
            Window {
                visible: true
                NavigatorView { anchors.fill: parent; navigator: rootNavigator }
            }
        )", QUrl(QStringLiteral("qrc:/root-test.qml")));
        // The caller owns the window and must let it go before the engine and the navigator it
        // shows. Callers declare it after both, so leaving the scope does this in the right order.
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        if (auto *window = qobject_cast<QQuickWindow *>(object.get()))
            window->resize(width, height);
        return object;
    }

    // Declared before the scheduler, which is constructed with its address and is destroyed first.
    ManualClock clock;
    ManualScheduler scheduler{&clock};
};

} // namespace

// Two starts over the same stores. The inner scope ends the first root before the sign-in is
// stored, so the second one has to find it by itself.
TEST_F(AppRootTest, FirstRouteFollowsTheStoredSignIn)
{
    {
        AppRootState root(prefs, {});
        root.buildScreenTree();
        EXPECT_EQ(root.navigator()->routeNames(), QStringList{"/sign-in"});
        EXPECT_EQ(root.auth()->state().status, AuthenticationStatus::unauthenticated);
    }
    signIn();
    AppRootState root(prefs, {});
    root.buildScreenTree();
    EXPECT_EQ(root.navigator()->routeNames(), QStringList{"/init"});
    EXPECT_EQ(root.auth()->state().status, AuthenticationStatus::authenticated);
}

// Signing out must replace the whole stack, not just its top: four routes are open when the status
// changes, and one is left.
TEST_F(AppRootTest, SignOutLeavesOnlyTheSignInScreenOnce)
{
    signIn();
    AppRootState root(prefs, {});
    root.buildScreenTree();
    Navigator &nav = *root.navigator();
    nav.pushNamedRoute(routes::categories);
    nav.pushNamedRoute(routes::settings);
    nav.pushNamedRoute(routes::addPlaylist);

    runTask(root.auth()->setStatus(AuthenticationStatus::unauthenticated));
    EXPECT_EQ(nav.routeNames(), QStringList{"/sign-in"});
    // The extra route makes a repeated navigation visible. If the same status navigated again, the
    // stack would shrink back to the sign-in screen alone.
    nav.pushNamedRoute(routes::signUp);
    runTask(root.auth()->setStatus(AuthenticationStatus::unauthenticated));
    EXPECT_EQ(nav.routeNames(), QStringList({"/sign-in", "/sign-up"})); // no second navigation
}

TEST_F(AppRootTest, PauseClearsCachesAndTracesBackgroundEvenAfterAResume)
{
    // One counter for each service the root can call, so a check shows both that the right one ran
    // and that the others did not.
    int cleared = 0, shrunk = 0, dropped = 0;
    RootServices services;
    services.clearImageCache = [&] { ++cleared; };
    services.shrinkCatalogueMemory = [&] { ++shrunk; };
    services.dropCachedCataloguePages = [&] { ++dropped; };
    AppRootState root(prefs, services);
    root.buildScreenTree();
    int traces = 0;
    QObject::connect(&root, &AppRootState::backgroundTraced, [&] { ++traces; });

    root.onLifecycleChange(LifecycleState::paused);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(shrunk, 1);
    // The resume falls between the pause and the trace. At 1,000 ms nothing has been traced yet;
    // at 2,000 ms the trace comes although the app is in front again, so resuming must not cancel
    // the pending timer.
    scheduler.advance(std::chrono::milliseconds(1'000));
    root.onLifecycleChange(LifecycleState::resumed);
    EXPECT_EQ(traces, 0);
    scheduler.advance(std::chrono::milliseconds(1'000));
    EXPECT_EQ(traces, 1);

    // A mode change drops the cached pages and shrinks the catalogue's memory, taking shrunk from
    // 1 to 2. The pictures stay, as the unchanged count of cleared confirms further down.
    root.onModeChange();
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(shrunk, 2);

    // Memory pressure gives back the catalogue's memory and nothing else.
    root.onMemoryPressure();
    EXPECT_EQ(shrunk, 3);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(dropped, 1);
}

TEST_F(AppRootTest, TheBackgroundTraceComesOnTheProgramsOwnScheduler)
{
    // Without the manual scheduler the root falls back to the program's own, which runs on real
    // time, hence the event loop being pumped for up to ten seconds. The inner scope ends the root
    // before the manual scheduler returns, so its whole life is spent on one scheduler.
    setAppScheduler(nullptr);
    {
        AppRootState root(prefs, RootServices{});
        int traces = 0;
        QObject::connect(&root, &AppRootState::backgroundTraced, [&] { ++traces; });
        root.onLifecycleChange(LifecycleState::paused);
        EXPECT_TRUE(telvora::test::pumpUntil([&] { return traces == 1; }, 10'000));
    }
    setAppScheduler(&scheduler);
}

TEST_F(AppRootTest, RefreshTicksEveryFiveMinutesOnlyWhenResumed)
{
    AppRootState root(prefs, {});
    root.buildScreenTree();
    // One tick pending at a time, every 300 s, whatever the state.
    EXPECT_EQ(scheduler.pendingDelaysMs(), std::vector<qint64>{300'000});
    root.onLifecycleChange(LifecycleState::paused);
    // Advancing by exactly one period fires the first tick, which must leave its successor pending
    // even though the app is paused.
    scheduler.advance(std::chrono::seconds(300));
    EXPECT_EQ(root.lifecycle(), LifecycleState::paused);
    // The 300,000 ms delay is searched for rather than compared with the whole list, so other
    // timers pending after the pause do not matter.
    const std::vector<qint64> pending = scheduler.pendingDelaysMs();
    EXPECT_NE(std::find(pending.begin(), pending.end(), 300'000), pending.end());
}

TEST_F(AppRootTest, ScreensGetParentalDialogsOverTheRootNavigatorAndHolder)
{
    AppRootState root(prefs, {});
    root.buildScreenTree();
    // As a page declares them: its navigator, its route and the parental holder it was given.
    QObject page;
    // Owned by the page, which is declared after the root and so goes first, taking the dialogs
    // with it while the navigator and the holder still exist.
    auto *dialogs = new NavigatorParentalDialogs(&page);
    dialogs->setNavigator(root.navigator());
    dialogs->setScreenRoute(root.navigator()->top());
    dialogs->setHolder(root.parental());
    QSignalSpy answered(dialogs, &NavigatorParentalDialogs::accessAnswered);
    dialogs->ensureParentalAccess();
    // With no code set yet, access is granted by choosing one, which takes two pads in turn.
    // Waiting for the title tells the second pad from the first, which may still be open just
    // after its last digit.
    for (const char *title : {"Set the parental code", "Confirm the code"}) {
        ASSERT_TRUE(pumpUntil([&] { return dialogs->openPad() && dialogs->openPad()->title() == QString::fromUtf8(title); }));
        EXPECT_EQ(root.navigator()->depth(), 2);
        PinPadController *pad = dialogs->openPad();
        // The fourth digit completes a pad without a confirm step. Both rounds enter 7777, since
        // the second pad must repeat the first one's code.
        for (int i = 0; i < 4; ++i)
            pad->addDigit(7);
    }
    ASSERT_TRUE(pumpUntil([&] { return answered.size() == 1; }));
    EXPECT_TRUE(answered.first().first().toBool());
    EXPECT_TRUE(root.parental()->pinSet());
    EXPECT_TRUE(pumpUntil([&] { return root.navigator()->depth() == 1; }));
}

// Addresses are compared, not contents: a holder with a service of its own could look the same
// here and still drift away from the root later.
TEST_F(AppRootTest, HoldersShareTheRootsPlaylistService)
{
    AppRootState root(prefs, {});
    EXPECT_EQ(&root.channels()->service(), root.playlistService());
    // QML sees every holder typed.
    EXPECT_EQ(root.property("channels").value<ChannelsHolder *>(), root.channels());
    // A property that is missing, or that holds an unrelated type, yields a null pointer from
    // value(), which would differ from the holder the root returns.
    EXPECT_EQ(root.property("parental").value<ParentalHolder *>(), root.parental());
    EXPECT_EQ(root.property("language").value<LanguageHolder *>(), root.language());
    EXPECT_EQ(root.property("films").value<FilmsHolder *>(), root.films());
    EXPECT_EQ(root.property("series").value<SeriesHolder *>(), root.series());
    EXPECT_EQ(&root.films()->infoService(), &root.filmInfo());
    EXPECT_EQ(&root.series()->infoService(), &root.seriesInfo());
}

TEST_F(AppRootTest, TheParentalHolderReachesTheFilmsAndSeriesHolders)
{
    // The registry's caches outlive a test, so they are emptied before and after; otherwise
    // playlists of one test would show up in another.
    PlaylistRegistry::resetCachesForTests();
    PlaylistRegistry::savePlaylists(
        {Playlist{QStringLiteral("7"), QStringLiteral("P"), PlaylistSourceType::xtream, std::nullopt, 0, std::nullopt}});
    PlaylistRegistry::saveActiveIds({QStringLiteral("7")});
    AppRootState root(prefs, {});
    // The two kinds get different categories, so a mix-up would show: Drama may appear under films
    // only and Kids under series only. The holders are read straight afterwards without pumping,
    // so the change has to reach them within the call.
    ASSERT_TRUE(root.parental()->setControlled(CatalogueKind::movies, QStringLiteral("Drama"), true));
    ASSERT_TRUE(root.parental()->setControlled(CatalogueKind::series, QStringLiteral("Kids"), true));
    EXPECT_EQ(root.films()->state().controlledCategories->toList(), QStringList{QStringLiteral("Drama")});
    EXPECT_EQ(root.series()->state().controlledCategories->toList(), QStringList{QStringLiteral("Kids")});
    PlaylistRegistry::resetCachesForTests();
}

// A signed-in start shows the account subsystem's start screen through the navigator, its
// holders handed to the page as registered, and its gate asks the service about the session.
TEST_F(AppRootTest, SignedInStartShowsTheStartScreenWithItsHolders)
{
    HttpTestServer server;
    HttpGate never;
    // The answer is held back, so the session check stays open and its outcome cannot move the
    // navigator off the start screen while the test looks at it.
    server.route("GET", "/api/v1/me", HttpAnswer::json(R"({"success":true})").heldBy(never));
    AccountClientSettings settings;
    settings.baseUrl = server.url("/api/v1").toString();
    setAccountClientSettingsForTests(settings);
    signIn();
    {
        AppRootState root(prefs, {});
        root.buildScreenTree();
        QQmlEngine engine;
        std::unique_ptr<QObject> object = showNavigator(engine, root.navigator(), 800, 500);
        ASSERT_TRUE(object);
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        // The request itself is the proof that the page is running and got its holders; its
        // arrival also means that the scene has been loaded.
        ASSERT_TRUE(pumpUntil([&] { return !server.requests("/api/v1/me").isEmpty(); }));
        // Pages hang from the view by their visual parents.
        std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
            if (item->objectName() == QLatin1String("startLogo"))
                return item;
            // Searches depth first and returns at the first match; null means that the item is
            // nowhere below. The lambda is kept in a std::function so that it can call itself by
            // name.
            for (QQuickItem *child : item->childItems()) {
                if (QQuickItem *found = find(child))
                    return found;
            }
            return nullptr;
        };
        QQuickItem *logo = find(window->contentItem());
        ASSERT_TRUE(logo);
        EXPECT_TRUE(logo->isVisible());
        EXPECT_EQ(root.navigator()->routeNames(), QStringList{"/init"});
        object.reset();
    }
    // Let go after the root and its window have ended, so no page is left to act on the late
    // answer.
    never.release();
    setAccountClientSettingsForTests(std::nullopt);
}

// Follows the limits on decoded pictures through two overlapping players. The device flags are set
// before the root is built, and the cache starts from values of the test's own, so that a restore
// can be told from a reset to the defaults.
TEST_F(AppRootTest, TelevisionPlayerMemoryModeLimitsTheDecodedPicturesUntilTheLastPlayerLeaves)
{
    DeviceFlags tv;
    tv.isTvDevice = true;
    setDeviceFlagsForTests(tv);
    DecodedImageCache &cache = DecodedImageCache::instance();
    cache.setMaximumBytes(80 * 1024 * 1024);
    cache.setMaximumEntries(300);
    int dropped = 0;
    RootServices services;
    services.dropCachedCataloguePages = [&] { ++dropped; };
    {
        AppRootState root(prefs, services);
        PlayerMemoryMode &mode = PlayerMemoryMode::instance();
        mode.enter(true);
        // Players are counted: two enters need two leaves. The second enter leaves dropped at 1,
        // the first leave keeps the limit of 100 entries, and the second leave brings back 80 MiB
        // and 300 entries.
        mode.enter(false); // a second player changes nothing
        EXPECT_EQ(cache.maximumBytes(), 12 * 1024 * 1024);
        EXPECT_EQ(cache.maximumEntries(), 100);
        EXPECT_EQ(dropped, 1);
        mode.leave();
        EXPECT_EQ(cache.maximumEntries(), 100);
        mode.leave();
        EXPECT_EQ(cache.maximumBytes(), 80 * 1024 * 1024);
        EXPECT_EQ(cache.maximumEntries(), 300);
    }
    // The root's mode goes with it.
    EXPECT_FALSE(PlayerMemoryMode::instance().active());
    // With the root gone, entering the mode must no longer reach the cache, so the limit stays at
    // 80 MiB instead of falling to 12 MiB.
    PlayerMemoryMode::instance().enter(true);
    EXPECT_EQ(cache.maximumBytes(), 80 * 1024 * 1024);
    // The flags and the cache belong to the process and would carry over into the tests that
    // follow.
    setDeviceFlagsForTests(DeviceFlags{});
    cache.setMaximumBytes(DecodedImageCache::kDefaultMaxBytes);
    cache.setMaximumEntries(DecodedImageCache::kDefaultMaxEntries);
}

// A preference file that could not be read was set aside, or one of its entries was left out
// and the file copied aside: what it held is gone from the screens, and the user is told why in
// their language, also once the start screen has gone.
TEST_F(AppRootTest, APreferenceFileSetAsideIsToldInTheUsersLanguage)
{
    const QString file = path(QStringLiteral("support/preferences.json"));
    // One damaged or sound file and the notice expected for it. An empty text means that nothing
    // may be told and no copy may be made.
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *language; // chosen after the load; none: as the file holds it
        const char *text;
    };
    // Well-formed JSON whose entry claims to be text but holds the number 5, so this entry alone
    // is left out and the language beside it survives.
    const QByteArray wrongPlaylists = R"("playlists": {"type": "text", "value": 5})";
    // A file cut short is lost as a whole, its language too, so those cases choose one after
    // loading and expect the wording for everything. The others lose one entry and expect the
    // wording for some. The invalid byte stands in a literal of its own because a raw string has
    // no escapes, and in an ordinary one the digits after it would be read as part of the hex
    // escape.
    const Case cases[] = {
        {"cut short, en", R"({"playlists": {"type": "text", "val)", "en",
         "Your saved playlists and settings could not be read. They were set aside, and Telvora starts "
         "without them."},
        {"cut short, fr", R"({"playlists": {"type": "text", "val)", "fr",
         "Vos playlists et réglages enregistrés n’ont pas pu être lus. Ils ont été mis de côté et Telvora "
         "démarre sans eux."},
        {"an entry of the wrong type, en", R"({"language_code": {"type": "text", "value": "en"}, )" + wrongPlaylists + "}",
         nullptr,
         "Some of your saved playlists or settings could not be read. They were set aside, and Telvora starts "
         "without them."},
        {"an entry of the wrong type, fr", R"({"language_code": {"type": "text", "value": "fr"}, )" + wrongPlaylists + "}",
         nullptr,
         "Une partie de vos playlists et réglages enregistrés n’a pas pu être lue. Elle a été mise de côté et "
         "Telvora démarre sans elle."},
        {"a playlist's id that is not UTF-8, en",
         R"({"language_code": {"type": "text", "value": "en"}, "playlists": {"type": "text", "value": "[{\"id\":\"1797)"
         "\xff"
         R"(6135092285\",\"name\":\"Sport\"}]"}})",
         nullptr,
         "Some of your saved playlists or settings could not be read. They were set aside, and Telvora starts "
         "without them."},
        {"sound: nothing to tell", R"({"language_code": {"type": "text", "value": "en"}})", nullptr, ""},
    };
    signIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        {
            // The scope closes the file, which writes out what is buffered, before the store reads
            // it.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(c.bytes);
        }
        FilePreferenceStore stored(file);
        if (c.language)
            stored.setString(QStringLiteral("language_code"), QString::fromLatin1(c.language));
        {
            AppRootState root(stored, {});
            root.buildScreenTree();
            // Leaves the start screen before looking, so a notice that was tied to that screen
            // would be missed here.
            root.navigator()->replaceAllWith(routes::categories);
            EXPECT_EQ(notices().showing() ? notices().text() : QString(), QString::fromUtf8(c.text));
        }
        // What was read is beside the file.
        EXPECT_EQ(stored.setAsidePath().isEmpty(), !*c.text);
        // The copy must hold the damaged bytes exactly as they were, since it is what remains of
        // the user's data.
        if (!stored.setAsidePath().isEmpty()) {
            QFile aside(stored.setAsidePath());
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), c.bytes);
        }
        // Notices queue up in one place for the whole process; any left over would be taken for
        // the next case's.
        while (notices().showing())
            notices().hideCurrent();
        QFile::remove(stored.setAsidePath());
    }
}

// Starts over the damaged file already set aside (nothing was changed since) keep the one copy
// and tell nothing new; the same file damaged otherwise is copied and told again.
TEST_F(AppRootTest, ADamagedFileSetAsideIsCopiedAndToldOnceOverTheStartsThatReadItAgain)
{
    const QString file = path(QStringLiteral("support/preferences.json"));
    const QString told = QStringLiteral("Some of your saved playlists or settings could not be read. They were set "
                                        "aside, and Telvora starts without them.");
    // Plays one whole start: writes the file, loads it, builds the root, and returns the notice
    // shown, or an empty string for none. The file is written anew even with equal bytes, so what
    // counts as unchanged is the content.
    const auto start = [&](const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(out.write(bytes), bytes.size());
        // Closed by hand because the store reads the file within the same scope, and buffered
        // bytes would be missing from it.
        out.close();
        FilePreferenceStore stored(file);
        AppRootState root(stored, {});
        root.buildScreenTree();
        root.navigator()->replaceAllWith(routes::categories);
        const QString shown = notices().showing() ? notices().text() : QString();
        while (notices().showing())
            notices().hideCurrent();
        // Puts a minute between starts, so a copy that is not repeated cannot be explained by two
        // starts at the same moment.
        clock.advanceSeconds(60);
        return shown;
    };
    // Maps the name of each copy to its bytes. One that cannot be opened counts as empty, which
    // fails the comparisons instead of passing unnoticed.
    const auto copies = [&] {
        const QDir folder = QFileInfo(file).absoluteDir();
        QMap<QString, QByteArray> held;
        for (const QString &name : folder.entryList({QStringLiteral("preferences.json.damaged-*")}, QDir::Files)) {
            QFile copy(folder.filePath(name));
            held.insert(name, copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray());
        }
        return held;
    };
    const QByteArray wrongType =
        R"({"language_code": {"type": "text", "value": "en"}, "playlists": {"type": "text", "value": 5}})";
    // Damaged in another way than the first file: the playlists entry is text, but a lone byte
    // that is not valid UTF-8 sits inside the id.
    const QByteArray spoiltId =
        R"({"language_code": {"type": "text", "value": "en"}, "playlists": {"type": "text", "value": "[{\"id\":\"17)"
        "\xe9"
        R"(7\",\"name\":\"Sport\"}]"}})";
    signIn();

    EXPECT_EQ(start(wrongType), told);
    const QMap<QString, QByteArray> first = copies();
    ASSERT_EQ(first.values(), QList<QByteArray>({wrongType}));
    for (const char *again : {"second start", "third start"}) {
        SCOPED_TRACE(again);
        EXPECT_EQ(start(wrongType), QString());
        // Names and bytes are both compared, so a second copy, a renamed one and a rewritten one
        // would each fail.
        EXPECT_EQ(copies(), first);
    }

    EXPECT_EQ(start(spoiltId), told);
    QMap<QString, QByteArray> both = copies();
    // Taking the first copy out of the map shows that it is untouched and leaves just what the new
    // damage added, which must be a single copy.
    EXPECT_EQ(both.take(first.firstKey()), wrongType);
    EXPECT_EQ(both.values(), QList<QByteArray>({spoiltId}));
}

// A catalogue file found damaged while the app runs is made again, and the user is told so once,
// in the language chosen.
TEST_F(AppRootTest, ADamagedCatalogueIsMadeAgainAndToldOnceInTheChosenLanguage)
{
    struct Case {
        const char *language;
        QString text;
    };
    const Case cases[] = {
        {"en", QStringLiteral("The catalogue was damaged and has been rebuilt. It is being downloaded again now.")},
        {"fr", QStringLiteral("Le catalogue était endommagé et a été reconstruit. Il est de nouveau en cours de "
                              "téléchargement.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        const QString folder = path(QStringLiteral("catalogue-%1").arg(QLatin1String(c.language)));
        // The condition aims the damage at the catalogues table, and the file holds 50 channels.
        // Opening it next does not fail; the damage comes to light at the first read that needs
        // that table.
        ASSERT_TRUE(telvora::test::storeDamagedChannelCatalogue(folder, QStringLiteral("tbl_name = 'catalogues'"), 50));
        openCatalogueDatabase(folder);
        prefs.setString(QStringLiteral("language_code"), QString::fromLatin1(c.language));
        AppRootState root(prefs, {});
        root.buildScreenTree();
        // Clears a notice left from the start, so that the one awaited below can only come from
        // the damage.
        notices().hideCurrent();

        // The read that meets the damage still fails for its caller. Once the notice is up, the
        // same read works and finds no stamp, because the new file is empty.
        EXPECT_ANY_THROW(readCatalogueStamp(CatalogueKindDb::channels, QStringLiteral("100")));
        ASSERT_TRUE(pumpUntil([&] { return notices().showing(); }));
        EXPECT_EQ(notices().text(), c.text);
        EXPECT_EQ(readCatalogueStamp(CatalogueKindDb::channels, QStringLiteral("100")), std::nullopt);
        notices().hideCurrent();
        // Pumps for half a second to give a second notice the chance to appear. The result is
        // ignored, as the check that follows decides.
        pumpUntil([] { return notices().showing(); }, 500);
        EXPECT_FALSE(notices().showing());
        // Closes this language's catalogue so that the next round opens its own folder.
        catalogueStore().reset();
    }
    // The holder left its language to the process.
    setCurrentLanguageCode(std::nullopt);
}

namespace {

// Builds a playlist whose entries are numbered from zero: prefix a with count 3 gives a0, a1 and
// a2, all in group G. The names tell later which download a stored channel came from.
QByteArray m3uOf(const QByteArray &prefix, int count)
{
    QByteArray body = "#EXTM3U\n";
    for (int i = 0; i < count; ++i)
        body += "#EXTINF:-1 group-title=\"G\"," + prefix + QByteArray::number(i) + "\nhttp://h/" + prefix +
                QByteArray::number(i) + ".ts\n";
    return body;
}

// The names stored now in the playlist's channel catalogue.
QStringList storedNames(const QString &playlistId)
{
    QStringList names;
    const CatalogueListPtr<Channel> list = openCatalogueList(channelTableSpec(), playlistId);
    for (qsizetype i = 0; i < list->length(); ++i)
        names << list->at(i)->name();
    return names;
}

} // namespace

// Once a damaged catalogue file is made again, every active playlist is downloaded again at
// once; until its channels are back the live screen and the cards show it as being downloaded,
// the counts follow the file, and each download ends with its notice, in the chosen language.
// The inactive playlist waits for its own refresh.
TEST_F(AppRootTest, ARebuiltCatalogueIsDownloadedAgainAndShownAsBeingDownloadedMeanwhile)
{
    // The expected texts for one language. The downloading and back lists hold the settings cards
    // first and the playlist rows after them, in the form the shown lambda builds.
    struct Case {
        const char *language;
        QString title;
        QString rebuilt;
        QStringList downloading;
        QStringList back;
        QStringList told;
    };
    // “A refreshing M3U · 0 channels” is a card's name, its refreshing mark and its source line;
    // “A 0” is a row's name and count. C stays at 0 in both lists, because its old channels went
    // with the file and it is not active.
    const Case cases[] = {
        {"en",
         QStringLiteral("Downloading your channels…"),
         QStringLiteral("The catalogue was damaged and has been rebuilt. It is being downloaded again now."),
         {"A refreshing M3U · 0 channels", "B refreshing M3U · 0 channels", "C M3U · 0 channels", "A 0", "B 0", "C 0"},
         {"A M3U · 3 channels", "B M3U · 4 channels", "C M3U · 0 channels", "A 3", "B 4", "C 0"},
         {"“A” is up to date.", "“B” is up to date."}},
        {"fr",
         QStringLiteral("Téléchargement de vos chaînes…"),
         QStringLiteral("Le catalogue était endommagé et a été reconstruit. Il est de nouveau en cours de téléchargement."),
         {"A refreshing M3U · 0 chaîne", "B refreshing M3U · 0 chaîne", "C M3U · 0 chaîne", "A 0", "B 0", "C 0"},
         {"A M3U · 3 chaînes", "B M3U · 4 chaînes", "C M3U · 0 chaîne", "A 3", "B 4", "C 0"},
         {"« A » est à jour.", "« B » est à jour."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        PlaylistRegistry::resetCachesForTests();
        HttpTestServer server;
        // Separate gates let the test stop between the downloads: first with none back, then with
        // A alone, then with both.
        HttpGate gateA;
        HttpGate gateB;
        server.route("GET", "/a", HttpAnswer::bytes(m3uOf("a", 3)).heldBy(gateA));
        server.route("GET", "/b", HttpAnswer::bytes(m3uOf("b", 4)).heldBy(gateB));
        // Not held back, so a request made for C by mistake would be answered and seen on the
        // server.
        server.route("GET", "/c", HttpAnswer::bytes(m3uOf("c", 5)));
        const QString folder = path(QStringLiteral("catalogue-%1").arg(QLatin1String(c.language)));
        openCatalogueDatabase(folder);
        QList<Playlist> playlists;
        // The old counts of 30, 40 and 50 differ from the 3, 4 and 5 on offer, so a count kept
        // from before the damage would stand out.
        for (const auto &[id, name, count] : {std::tuple{"100", "A", 30}, {"200", "B", 40}, {"300", "C", 50}}) {
            ASSERT_EQ(writeCatalogueItems(CatalogueTarget::forChannels(QString::fromLatin1(id)),
                                          telvora::test::taggedChannels(count, QStringLiteral("old"))),
                      count);
            const QString link = server.url(QByteArray("/") + QByteArray(name).toLower()).toString();
            playlists.append(Playlist{QString::fromLatin1(id), QString::fromLatin1(name), PlaylistSourceType::m3u, link,
                                      count, std::nullopt});
        }
        // The guide's pages, which nothing reads before the test does.
        ASSERT_TRUE(telvora::test::damageGuidePagesOfTheOpenCatalogue());
        PlaylistRegistry::savePlaylists(playlists);
        PlaylistRegistry::saveActiveIds({QStringLiteral("100"), QStringLiteral("200")});
        prefs.setString(QStringLiteral("language_code"), QString::fromLatin1(c.language));

        AppRootState root(prefs, {});
        root.buildScreenTree();
        while (notices().showing())
            notices().hideCurrent();
        root.navigator()->replaceAllWith(routes::categories);
        QQmlEngine engine;
        std::unique_ptr<QObject> object = showNavigator(engine, root.navigator(), 1200, 700);
        ASSERT_TRUE(object);
        QQuickItem *content = qobject_cast<QQuickWindow *>(object.get())->contentItem();
        // An empty string stands for an item that is not visible, so a missing title fails the
        // comparison instead of crashing.
        const auto onScreen = [content](const QString &name) -> QString {
            QQuickItem *item = visibleQuickItem(content, name);
            return item ? item->property("text").toString() : QString();
        };
        ChannelsHolder &channels = *root.channels();
        // These two states are the test's own but read the same holder as the root's screens, so
        // what they report can be checked beside the window.
        LiveHomeScreenState live;
        live.setChannels(&channels);
        live.setAvailableWidth(900);
        SettingsScreenState settings;
        settings.setActions(&channels);
        const auto shown = [&] {
            QStringList lines;
            for (const PlaylistCardFields &card : settings.cards())
                lines << card.name + (card.refreshing ? QStringLiteral(" refreshing ") : QStringLiteral(" ")) +
                             card.sourceLine;
            for (const PlaylistRow &row : channels.playlistRows())
                lines << row.name + QStringLiteral(" ") + QString::number(row.channelCount);
            return lines;
        };
        // The old channels must be on screen first. Without this wait, the empty state seen later
        // could be that of a page still loading.
        ASSERT_TRUE(pumpUntil([&] { return visibleQuickItem(content, QStringLiteral("liveBrowser")) != nullptr; }));

        // The spy is in place before the query, so a signal sent while the query is still running
        // is not missed.
        QSignalSpy rebuilt(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt);
        // Counting the programs has to walk the guide's damaged pages, so this read is the one
        // that brings the damage to light.
        EXPECT_ANY_THROW(catalogueStore().uiConnection()->query(QStringLiteral("SELECT count(*) FROM programs")));
        ASSERT_TRUE(pumpUntil([&] { return rebuilt.count() > 0; }));
        ASSERT_TRUE(pumpUntil([&] { return visibleQuickItem(content, QStringLiteral("liveEmptyState")) != nullptr; }));
        EXPECT_EQ(onScreen(QStringLiteral("liveEmptyTitle")), c.title);
        // While a download runs, the empty screen must not invite the user to import a playlist.
        EXPECT_EQ(visibleQuickItem(content, QStringLiteral("importButton")), nullptr);
        EXPECT_EQ(live.face(), QStringLiteral("downloading"));
        EXPECT_EQ(notices().text(), c.rebuilt);
        // Exactly one request each: the rebuild may not start the same download twice. Both stay
        // unanswered here, which keeps the downloading state still for the next check.
        ASSERT_TRUE(pumpUntil([&] { return server.requests("/a").size() == 1 && server.requests("/b").size() == 1; }));
        EXPECT_EQ(shown(), c.downloading);

        gateA.release();
        // Three channels means A's alone. The live screen has to return to its browser now,
        // without waiting for B.
        ASSERT_TRUE(pumpUntil([&] { return channels.state().channels->length() == 3; }));
        EXPECT_EQ(storedNames(QStringLiteral("100")), (QStringList{"a0", "a1", "a2"}));
        EXPECT_EQ(live.face(), QStringLiteral("browser"));
        gateB.release();
        // On failure the lines last shown are printed, joined by bars, since a timed-out wait
        // would tell nothing of them.
        ASSERT_TRUE(pumpUntil([&] { return shown() == c.back; })) << shown().join(u'|').toStdString();
        EXPECT_EQ(storedNames(QStringLiteral("200")), (QStringList{"b0", "b1", "b2", "b3"}));
        EXPECT_EQ(storedNames(QStringLiteral("300")), QStringList());
        // The 3 channels of A and the 4 of B; a leftover from C or from the old file would raise
        // the sum.
        EXPECT_EQ(channels.state().channels->length(), 7);
        ASSERT_TRUE(pumpUntil([&] { return visibleQuickItem(content, QStringLiteral("liveBrowser")) != nullptr; }));
        EXPECT_TRUE(server.requests("/c").isEmpty());

        QStringList told;
        // Empties the queue in the order the user would read it: the rebuild first, then A and B
        // in the order their gates were opened.
        while (notices().showing()) {
            told << notices().text();
            notices().hideCurrent();
        }
        EXPECT_EQ(told, QStringList{c.rebuilt} + c.told);
        // The window goes first, then the cached lists, then the store, so nothing on screen reads
        // from a catalogue that is already closed.
        object.reset();
        catalogueListCaches().clear();
        catalogueStore().reset();
    }
    // The registry's caches and the language outlive the root, so both are put back for the tests
    // that follow.
    PlaylistRegistry::resetCachesForTests();
    setCurrentLanguageCode(std::nullopt);
}

// The resident memory of a user's session, in a fresh process of this program over the stored
// session catalogue (100,000 channels with their guide, 150,000 films; logos and posters from a
// local server run by the parent): the live home, the category of 2,500 channels scrolled to its
// end, the films screen's grid scrolled ten screens, five searches, a film's details page; then
// a few seconds of rest and the memory held. The child writes its figures to a file.
//
// SessionMemoryWalks runs the whole application (its root state and main window) over the same
// catalogue and walks it as a user does, ten times in one process: live with the category of
// 2,500 channels and the favourites, films, series, search, a film's details, settings. What the
// caches hold is bounded by their limits, so the peak stops growing after the first walks.

#include "goals.h"
#include "process_memory.h"
#include "session_catalogue.h"
#include "stand_in.h"

#include "account/account_config.h"
#include "account/account_records.h"
#include "base/heap_release.h"
#include "base/secure_store.h"
#include "base/task_wait.h"
#include "browse/live_home_screen_state.h"
#include "browse/search_screen_state.h"
#include "catalogue/reader.h"
#include "library/recents_favorites.h"
#include "root/app_root_state.h"
#include "shell/qml_modules.h"
#include "shell/theme.h"
#include "shell/ui/decoded_image_cache.h"
#include "support/qml_warnings.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>

using namespace telvora;

namespace {

const char *const kFolderVariable = "TELVORA_BENCH_SESSION_FOLDER";
const char *const kReportVariable = "TELVORA_BENCH_SESSION_REPORT";
const char *const kWalksVariable = "TELVORA_BENCH_SESSION_WALKS";
// A command the child runs under, for a look at its heap (heaptrack, valgrind --tool=massif).
const char *const kPanelVariable = "TELVORA_BENCH_SESSION_PANEL";
const char *const kAccountVariable = "TELVORA_BENCH_SESSION_ACCOUNT";
const char *const kWrapperVariable = "TELVORA_BENCH_SESSION_WRAPPER";
constexpr int kWalks = 10;
constexpr int kFavouriteChannels = 300;

// The stores of the child: the parent's catalogue folder, the same active playlist.
struct StoredSession {
    MemoryPreferenceStore prefs;
    PlaylistService service;
    bench::KeepEverything owner;

    explicit StoredSession(const QString &folder)
    {
        installPreferences(&prefs);
        PlaylistRegistry::resetCachesForTests();
        PlaylistRegistry::savePlaylists(
            {Playlist{QStringLiteral("1"), QStringLiteral("P"), PlaylistSourceType::xtream, std::nullopt, 0, std::nullopt}});
        PlaylistRegistry::saveActiveIds({QStringLiteral("1")});
        openCatalogueDatabase(QDir(folder).filePath(QStringLiteral("catalogue")));
        catalogueStore().setCatalogueFolder(folder);
    }
    ~StoredSession()
    {
        catalogueStore().reset();
        installPreferences(nullptr);
    }
};

// Scrolls the view one viewport a frame, `screens` times or to its end, the event loop running
// between (answers and decodes come in as they would).
int scrollScreens(QQuickWindow *window, QQuickItem *view, int screens)
{
    int done = 0;
    for (; done < screens; ++done) {
        const double end = view->property("contentHeight").toDouble() - view->height();
        const double y = view->property("contentY").toDouble();
        if (y >= end)
            break;
        view->setProperty("contentY", std::min(end, y + view->height()));
        bench::runWindow(window, 60);
    }
    return done;
}

// The shown item of that name, waited for up to 5 minutes (a first import) with the event loop running; null when it
// did not come.
QQuickItem *waitForItem(QQuickWindow *window, const QString &name)
{
    QElapsedTimer waiting;
    waiting.start();
    QQuickItem *item = nullptr;
    while (!(item = bench::findShown(window->contentItem(), name)) && waiting.elapsed() < 300'000)
        bench::runWindow(window, 50);
    return item;
}

LiveHomeScreenState *liveHome(QQuickWindow *window)
{
    QQuickItem *home = waitForItem(window, QStringLiteral("liveHomeScreen"));
    return home ? home->property("screenState").value<LiveHomeScreenState *>() : nullptr;
}

// A category of the live home scrolled to its end; the number of screens.
int scrollCategory(QQuickWindow *window, LiveHomeScreenState &live, const QString &category, std::string &error)
{
    live.chooseCategory(category);
    bench::runWindow(window, 500);
    QQuickItem *pane = waitForItem(window, QStringLiteral("channelPaneList"));
    if (!pane) {
        error = "no channel pane (the live home shows " + live.face().toStdString() + ")";
        return 0;
    }
    return scrollScreens(window, pane, 1000);
}

// The poster grid of the screen shown now, scrolled ten screens; the number scrolled.
int scrollPosterGrid(QQuickWindow *window, const char *screen, std::string &error)
{
    QQuickItem *grid = waitForItem(window, QStringLiteral("posterGridView"));
    if (!grid) {
        error = std::string("no poster grid on the ") + screen + " screen";
        return 0;
    }
    bench::runWindow(window, 500);
    return scrollScreens(window, grid, 10);
}

// The searches on the search screen shown now, then the first film of the last one opened.
bool searchAndOpenFilm(QQuickWindow *window, Navigator &navigator, const QStringList &queries, std::string &error)
{
    QQuickItem *screen = waitForItem(window, QStringLiteral("searchScreen"));
    auto *search = screen ? screen->property("screenState").value<SearchScreenState *>() : nullptr;
    if (!search) {
        error = "no search screen";
        return false;
    }
    QElapsedTimer waiting;
    waiting.start();
    while (search->guideStatusName() != QLatin1String("ready") && waiting.elapsed() < 60'000)
        bench::runWindow(window, 50);
    int rebuilt = 0;
    const QMetaObject::Connection counting =
        QObject::connect(search, &SearchScreenState::rowsChanged, search, [&rebuilt] { ++rebuilt; });
    for (const QString &query : queries) {
        const int before = rebuilt;
        search->setText(query);
        search->submit();
        waiting.restart();
        while (rebuilt == before && waiting.elapsed() < 30'000)
            bench::runWindow(window, 20);
        bench::runWindow(window, 700);
    }
    QObject::disconnect(counting);
    int film = -1;
    if (search->rows()) {
        const SearchRows &rows = *search->rows();
        for (size_t i = 0; i < rows.size() && film < 0; ++i)
            if (std::holds_alternative<FilmRow>(rows[i]))
                film = int(i);
    }
    if (film < 0) {
        error = "no film among the last search's rows";
        return false;
    }
    const int depth = navigator.depth();
    search->open(film, false);
    if (navigator.depth() != depth + 1) {
        error = "the film's details did not open";
        return false;
    }
    return true;
}

std::string runSession(const QString &folder, std::map<std::string, double> &figures)
{
    StoredSession stores(folder);
    // The limits the start-up gives the decoded pictures on a desktop.
    DecodedImageCache::instance().setMaximumBytes(80LL * 1024 * 1024);
    loadAppFonts();
    App app;
    App::install(&app);
    std::string error;
    {
        bench::SessionApp session;
        if (!session.open(stores.service, stores.owner, routes::categories, error))
            return error;
        session.run(1000);
        LiveHomeScreenState *live = liveHome(session.window);
        if (!live)
            return "no live home screen";
        figures["live_screens"] = scrollCategory(session.window, *live, bench::kSessionBigCategory, error);
        if (!error.empty())
            return error;
        figures["after_live_MB"] = bench::residentMemoryMb();

        session.navigator->pushNamedRoute(routes::films);
        figures["film_screens"] = scrollPosterGrid(session.window, "films", error);
        if (!error.empty())
            return error;
        figures["after_films_MB"] = bench::residentMemoryMb();

        session.navigator->pushNamedRoute(routes::search);
        if (!searchAndOpenFilm(session.window, *session.navigator,
                               {QStringLiteral("cinema"), QStringLiteral("sport"), QStringLiteral("news 1"),
                                QStringLiteral("comedy"), QStringLiteral("action")},
                               error))
            return error;
        session.run(3000);
        const DecodedImageCache &images = DecodedImageCache::instance();
        figures["decoded_images_MB"] = double(images.currentBytes()) / (1024.0 * 1024.0);
        figures["decoded_images"] = images.count();
        figures["shown_images"] = images.liveCount();
        figures["resident_MB"] = bench::residentMemoryMb();
        // Of which the mapped catalogue file and the libraries' pages, and the heap.
        figures["resident_file_MB"] = bench::statusMemoryMb("RssFile");
        figures["resident_anon_MB"] = bench::statusMemoryMb("RssAnon");
        figures["peak_MB"] = bench::peakMemoryMb();
    }
    stopCatalogueReader();
    App::install(nullptr);
    return {};
}

// One walk through the running application, every destination reached as its rail does.
std::string walkOnce(QQuickWindow *window, Navigator &navigator, const QString &category,
                     const std::function<void(const char *)> &stepDone)
{
    std::string error;
    navigator.pushNamedAlone(routes::categories);
    LiveHomeScreenState *live = liveHome(window);
    if (!live)
        return "no live home screen";
    scrollCategory(window, *live, category, error);
    if (!error.empty())
        return error;
    stepDone("live");

    navigator.pushNamedAlone(routes::films);
    scrollPosterGrid(window, "films", error);
    if (!error.empty())
        return error;
    stepDone("films");

    navigator.pushNamedAlone(routes::series);
    scrollPosterGrid(window, "series", error);
    if (!error.empty())
        return error;
    stepDone("series");

    navigator.pushNamedAlone(routes::search);
    // Channels, programmes and series first; every film's name ends with its year.
    if (!searchAndOpenFilm(window, navigator,
                           {QStringLiteral("news"), QStringLiteral("sport"), QStringLiteral("la"),
                            QStringLiteral("nature"), QStringLiteral("(198")},
                           error))
        return error;
    bench::runWindow(window, 2000);
    stepDone("search");

    navigator.pushNamedAlone(routes::categories);
    live = liveHome(window);
    if (!live)
        return "no live home screen for the favourites";
    live->chooseFavorites();
    bench::runWindow(window, 500);
    if (QQuickItem *pane = waitForItem(window, QStringLiteral("channelPaneList")))
        scrollScreens(window, pane, 1000);
    else
        return "no channel pane for the favourites";
    stepDone("favourites");

    navigator.pushNamedAlone(routes::settings);
    if (!waitForItem(window, QStringLiteral("settingsScreen")))
        return "no settings screen";
    bench::runWindow(window, 1000);
    stepDone("settings");
    return {};
}

// The application as its start-up makes it, signed in with no playlist, over an empty home:
// the stand-in panel imported through the settings' form (its live channels and guide; films
// and series come when their screens first open), then walked `walks` times; the resident
// memory and the peak after the import and after each walk.
std::string runWalks(const QString &folder, int walks, std::map<std::string, double> &figures)
{
    MemoryPreferenceStore prefs;
    installPreferences(&prefs);
    PlaylistRegistry::resetCachesForTests();
    openCatalogueDatabase(QDir(folder).filePath(QStringLiteral("catalogue")));
    catalogueStore().setCatalogueFolder(folder);
    closeSecureStoreForTests();
    if (waitForTask(loadSecureStore(std::make_shared<MemorySecureBackend>())) != SecureStoreLoad::loaded)
        return "the secure store did not load";
    const AccountUser user = AccountUser::fromJson(
        QJsonObject{{"id", 7}, {"name", "Ana"}, {"email", "ana@example.org"}, {"is_admin", false},
                    {"must_change_password", false}},
        QStringLiteral("token-1"));
    secureStoreCache().set(QStringLiteral("user"), QString::fromUtf8(user.toJsonText()));
    secureStoreCache().set(QStringLiteral("log_in_status"), QStringLiteral("signedIn"));
    setAccountClientSettingsForTests(AccountClientSettings{qEnvironmentVariable(kAccountVariable)});
    DecodedImageCache::instance().setMaximumBytes(83'886'080);
    DecodedImageCache::instance().setMaximumEntries(-1);
    loadAppFonts();
    std::string error;
    {
        AppRootState root(prefs, defaultRootServices());
        root.buildScreenTree();
        auto *engine = new QQmlApplicationEngine;
        root.adoptFrameEngine(engine);
        engine->load(qmlModuleFile(QStringLiteral("Root"), QStringLiteral("Main.qml")));
        auto *window = engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        if (!window)
            return "the main window did not load";
        window->show();
        root.navigator()->replaceAllWith(routes::categories);
        bench::runWindow(window, 2000);
        figures["signed_in_MB"] = bench::residentMemoryMb();

        const QString panel = qEnvironmentVariable(kPanelVariable);
        root.navigator()->pushNamedAlone(routes::settings);
        bench::runWindow(window, 500);
        QCoro::Task<void> adding = root.channels()->addXtreamPlaylist(
            XtreamCredentials{panel, QStringLiteral("demo"), QStringLiteral("demo-panel")}, QStringLiteral("Panel"));
        waitForTask(std::move(adding));
        QElapsedTimer waiting;
        waiting.start();
        const auto channelCount = [&root] {
            const ChannelListPtr &channels = root.channels()->state().channels;
            return channels ? channels->length() : 0;
        };
        while (channelCount() == 0 && waiting.elapsed() < 600'000)
            bench::runWindow(window, 100);
        if (channelCount() == 0)
            return "the panel's import gave no channel";
        figures["channels"] = double(channelCount());
        // A few favourites spread over the list, as a user marks them.
        const ChannelListPtr channels = root.channels()->state().channels;
        for (qsizetype i = 0; i < kFavouriteChannels; ++i)
            root.channels()->toggleFavoriteChannel(*channels->at(i * 331 % channels->length()));
        bench::runWindow(window, 1000);
        figures["after_import_MB"] = bench::residentMemoryMb();
        // The films and the series come from the panel when their screens first open.
        for (const auto &[route, loaded] :
             {std::pair{routes::films, std::function<bool()>([&root] {
                            const CatalogueListPtr<Film> &list = root.films()->state().list;
                            return list && list->length() > 0;
                        })},
              std::pair{routes::series, std::function<bool()>([&root] {
                            const CatalogueListPtr<Series> &list = root.series()->state().list;
                            return list && list->length() > 0;
                        })}}) {
            root.navigator()->pushNamedAlone(route);
            waiting.restart();
            while (!loaded() && waiting.elapsed() < 600'000)
                bench::runWindow(window, 100);
            if (!loaded())
                return "the panel's " + route.toStdString() + " did not come";
        }
        bench::runWindow(window, 1000);
        figures["after_films_and_series_MB"] = bench::residentMemoryMb();

        const QString category = channels->at(0)->category().value_or(QString());
        // Each step's own peak (the highest over the walks), and the peak so far after each walk.
        double peak = bench::peakMemoryMb();
        const auto stepDone = [&figures, &peak](const char *step) {
            const double stepPeak = bench::peakMemoryMb();
            peak = std::max(peak, stepPeak);
            double &highest = figures[std::string("step_") + step + "_peak_MB"];
            highest = std::max(highest, stepPeak);
            bench::resetPeakMemory();
        };
        bench::resetPeakMemory();
        for (int walk = 1; walk <= walks && error.empty(); ++walk) {
            error = walkOnce(window, *root.navigator(), category, stepDone);
            const std::string name = "walk_" + std::to_string(walk);
            figures[name + "_MB"] = bench::residentMemoryMb();
            figures[name + "_peak_MB"] = peak;
        }
        const CatalogueListPtr<Film> &films = root.films()->state().list;
        figures["films"] = films ? double(films->length()) : 0;
        const DecodedImageCache &images = DecodedImageCache::instance();
        figures["decoded_images_MB"] = double(images.currentBytes()) / (1024.0 * 1024.0);
        figures["resident_anon_MB"] = bench::statusMemoryMb("RssAnon");
        // Of which the heap in use; the rest is the scene's and the script engine's, and what the
        // allocator holds freed.
        figures["heap_in_use_MB"] = double(readHeapFigures().inUse) / (1024.0 * 1024.0);
        root.navigator()->clear();
    }
    catalogueListCaches().clear();
    stopCatalogueReader();
    setAccountClientSettingsForTests(std::nullopt);
    closeSecureStoreForTests();
    catalogueStore().reset();
    installPreferences(nullptr);
    return error;
}

// The warnings of a scene that began an item while another was being made, seen by the child.
std::atomic<int> nestedCreations{0};
QtMessageHandler previousHandler = nullptr;

void countNestedCreation(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (telvora::test::isNestedCreationWarning(message))
        ++nestedCreations;
    previousHandler(type, context, message);
}

// In the child: the session or the walks, the figures written as "name value" lines.
void SessionMemoryChild(benchmark::State &state)
{
    std::map<std::string, double> figures;
    std::string error;
    const QString folder = qEnvironmentVariable(kFolderVariable);
    const int walks = qEnvironmentVariableIntValue(kWalksVariable);
    previousHandler = qInstallMessageHandler(&countNestedCreation);
    for (auto _ : state)
        error = walks > 0 ? runWalks(folder, walks, figures) : runSession(folder, figures);
    qInstallMessageHandler(previousHandler);
    if (error.empty() && nestedCreations > 0)
        error = std::to_string(nestedCreations) + " warnings of a scene that began an item while another was being made";
    QFile report(qEnvironmentVariable(kReportVariable));
    if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    if (!error.empty())
        report.write("error " + QByteArray::fromStdString(error) + '\n');
    for (const auto &[name, value] : figures)
        report.write(QByteArray::fromStdString(name) + ' ' + QByteArray::number(value, 'f', 1) + '\n');
}

[[maybe_unused]] const bool childRegistered = [] {
    if (qEnvironmentVariableIsSet(kFolderVariable))
        benchmark::RegisterBenchmark("SessionMemoryChild", SessionMemoryChild)->Iterations(1);
    return true;
}();

// Runs the child over the folder (walks 0: the one-pass session over the session catalogue)
// while this process serves the pictures; its figures, or false with the state's error set.
bool runChild(benchmark::State &state, const QString &folder, int walks, QProcessEnvironment env,
              std::map<std::string, double> &figures)
{
    QTemporaryDir reportDir;
    const QString reportPath = reportDir.filePath(QStringLiteral("report"));
    QProcess child;
    env.insert(QString::fromLatin1(kFolderVariable), folder);
    env.insert(QString::fromLatin1(kReportVariable), reportPath);
    env.insert(QString::fromLatin1(kWalksVariable), QString::number(walks));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList command = QProcess::splitCommand(qEnvironmentVariable(kWrapperVariable));
    command << QCoreApplication::applicationFilePath() << QStringLiteral("--benchmark_filter=^SessionMemoryChild/")
            << QStringLiteral("--benchmark_repetitions=1");
    const QString program = command.takeFirst();
    child.start(program, command);
    QElapsedTimer limit;
    limit.start();
    while (child.state() != QProcess::NotRunning && limit.elapsed() < 3'600'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        state.SkipWithError("the session did not end within an hour");
        return false;
    }
    // The figures are written before the child's own teardown, which must end cleanly too: a
    // crash there is told even when the figures tell of a failure.
    std::string ending;
    if (child.exitStatus() != QProcess::NormalExit)
        ending = "the session's process ended by a crash";
    else if (child.exitCode() != 0)
        ending = "the session's process ended with status " + std::to_string(child.exitCode());
    QFile report(reportPath);
    if (!report.open(QIODevice::ReadOnly)) {
        state.SkipWithError(ending.empty() ? "the session wrote no figures" : ending.c_str());
        return false;
    }
    for (const QByteArray &line : report.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space < 0)
            continue;
        if (line.startsWith("error ")) {
            const std::string error = line.mid(space + 1).toStdString();
            state.SkipWithError((ending.empty() ? error : ending + "; " + error).c_str());
            return false;
        }
        figures[line.left(space).toStdString()] = line.mid(space + 1).toDouble();
    }
    if (!ending.empty()) {
        state.SkipWithError(ending.c_str());
        return false;
    }
    return true;
}

} // namespace

static void SessionMemory(benchmark::State &state)
{
    std::map<std::string, double> figures;
    for (auto _ : state) {
        if (!runChild(state, bench::sessionCatalogue().dir.path(), 0, QProcessEnvironment::systemEnvironment(), figures))
            return;
    }
    for (const auto &[name, value] : figures)
        state.counters[name] = value;
}
BENCHMARK(SessionMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
static telvora::bench::Goal sessionGoal("SessionMemory",
                                        "reported: live home, 2,500 channels scrolled, ten screens of films, five "
                                        "searches, a film's details, in a fresh process");
static telvora::bench::Goal residentGoal("SessionMemory/resident_MB", "<= 400 MB after the session");
static telvora::bench::Goal peakGoal("SessionMemory/peak_MB", "reported");
static telvora::bench::Goal imagesGoal("SessionMemory/decoded_images_MB",
                                       "reported: the decoded-image cache's pictures not shown now");

static void SessionMemoryWalks(benchmark::State &state)
{
    // The walks can be fewer for a look at the heap.
    const int walks = qEnvironmentVariableIsSet(kWalksVariable) ? qEnvironmentVariableIntValue(kWalksVariable) : kWalks;
    bench::StandIn standIn;
    const std::optional<bench::StandIn::Panel> panel = standIn.start(100'000);
    if (!panel) {
        state.SkipWithError("the stand-in services did not come up");
        return;
    }
    std::map<std::string, double> figures;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPanelVariable), panel->origin);
        env.insert(QString::fromLatin1(kAccountVariable), panel->accountApi);
        // The logo files go to the home's own temporary folder.
        env.insert(QStringLiteral("TMPDIR"), home.path());
        if (!runChild(state, home.path(), walks, env, figures))
            return;
    }
    if (!standIn.stop()) {
        state.SkipWithError("the stand-in services did not end cleanly");
        return;
    }
    const double second = figures["walk_2_peak_MB"];
    const double last = figures["walk_" + std::to_string(walks) + "_peak_MB"];
    if (second > 0)
        state.counters["peak_growth_after_second_pct"] = (last - second) / second * 100.0;
    for (const auto &[name, value] : figures)
        state.counters[name] = value;
}
BENCHMARK(SessionMemoryWalks)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
static telvora::bench::Goal walksGoal("SessionMemoryWalks",
                                      "reported: the whole application at 100,000 channels and 150,000 films, "
                                      "walked ten times in one process (live, favourites, films, series, search, "
                                      "a film's details, settings)");
static telvora::bench::Goal walksGrowthGoal("SessionMemoryWalks/peak_growth_after_second_pct",
                                            "<= 10 % (the peak after the tenth walk against the second)");

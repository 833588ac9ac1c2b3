// The resident memory of a user's session, in a fresh process of this program over the stored
// session catalogue (100,000 channels with their guide, 150,000 films; logos and posters from a
// local server run by the parent): the live home, the category of 2,500 channels scrolled to its
// end, the films screen's grid scrolled ten screens, five searches, a film's details page; then
// a few seconds of rest and the memory held. The child writes its figures to a file.

#include "goals.h"
#include "process_memory.h"
#include "session_catalogue.h"

#include "browse/live_home_screen_state.h"
#include "browse/search_screen_state.h"
#include "catalogue/reader.h"
#include "shell/theme.h"
#include "shell/ui/decoded_image_cache.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace telvora;

namespace {

const char *const kFolderVariable = "TELVORA_BENCH_SESSION_FOLDER";
const char *const kReportVariable = "TELVORA_BENCH_SESSION_REPORT";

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
int scrollScreens(bench::SessionApp &session, QQuickItem *view, int screens)
{
    int done = 0;
    for (; done < screens; ++done) {
        const double end = view->property("contentHeight").toDouble() - view->height();
        const double y = view->property("contentY").toDouble();
        if (y >= end)
            break;
        view->setProperty("contentY", std::min(end, y + view->height()));
        session.run(60);
    }
    return done;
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
        QQuickItem *home = session.item(QStringLiteral("liveHomeScreen"));
        auto *live = home ? home->property("screenState").value<LiveHomeScreenState *>() : nullptr;
        if (!live)
            return "no live home screen";
        live->chooseCategory(bench::kSessionBigCategory);
        session.run(500);
        QQuickItem *pane = session.item(QStringLiteral("channelPaneList"));
        if (!pane)
            return "no channel pane";
        figures["live_screens"] = scrollScreens(session, pane, 1000);
        figures["after_live_MB"] = bench::residentMemoryMb();

        session.navigator->pushNamedRoute(routes::films);
        QElapsedTimer waiting;
        waiting.start();
        QQuickItem *grid = nullptr;
        while (!(grid = session.item(QStringLiteral("posterGridView"))) && waiting.elapsed() < 30'000)
            session.run(50);
        if (!grid)
            return "no poster grid on the films screen";
        session.run(500);
        figures["film_screens"] = scrollScreens(session, grid, 10);
        figures["after_films_MB"] = bench::residentMemoryMb();

        session.navigator->pushNamedRoute(routes::search);
        session.run(500);
        QQuickItem *screen = session.item(QStringLiteral("searchScreen"));
        auto *search = screen ? screen->property("screenState").value<SearchScreenState *>() : nullptr;
        if (!search)
            return "no search screen";
        waiting.restart();
        while (search->guideStatusName() != QLatin1String("ready") && waiting.elapsed() < 60'000)
            session.run(50);
        // Each new list of rows is told once.
        int rowLists = 0;
        const QMetaObject::Connection counting =
            QObject::connect(search, &SearchScreenState::rowsChanged, search, [&rowLists] { ++rowLists; });
        for (const QString &query : {QStringLiteral("cinema"), QStringLiteral("sport"), QStringLiteral("news 1"),
                                     QStringLiteral("comedy"), QStringLiteral("action")}) {
            const int before = rowLists;
            search->setText(query);
            search->submit();
            waiting.restart();
            while (rowLists == before && waiting.elapsed() < 30'000)
                session.run(20);
            session.run(700);
        }
        QObject::disconnect(counting);
        figures["after_search_MB"] = bench::residentMemoryMb();

        int film = -1;
        if (search->rows()) {
            const SearchRows &rows = *search->rows();
            for (size_t i = 0; i < rows.size() && film < 0; ++i)
                if (std::holds_alternative<FilmRow>(rows[i]))
                    film = int(i);
        }
        if (film < 0)
            return "no film among the last search's rows";
        const int depth = session.navigator->depth();
        search->open(film, false);
        if (session.navigator->depth() != depth + 1)
            return "the film's details did not open";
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

// In the child: the session, its figures written as "name value" lines.
void SessionMemoryChild(benchmark::State &state)
{
    std::map<std::string, double> figures;
    std::string error;
    for (auto _ : state)
        error = runSession(qEnvironmentVariable(kFolderVariable), figures);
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

} // namespace

static void SessionMemory(benchmark::State &state)
{
    bench::SessionCatalogue &c = bench::sessionCatalogue();
    QTemporaryDir reportDir;
    const QString reportPath = reportDir.filePath(QStringLiteral("report"));
    std::map<std::string, double> figures;
    for (auto _ : state) {
        QFile::remove(reportPath);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFolderVariable), c.dir.path());
        env.insert(QString::fromLatin1(kReportVariable), reportPath);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--benchmark_filter=^SessionMemoryChild/"), QStringLiteral("--benchmark_repetitions=1")});
        // This process serves the pictures meanwhile.
        QElapsedTimer limit;
        limit.start();
        while (child.state() != QProcess::NotRunning && limit.elapsed() < 600'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
            state.SkipWithError("the session did not end within 10 minutes");
            return;
        }
        QFile report(reportPath);
        if (!report.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the session wrote no figures");
            return;
        }
        for (const QByteArray &line : report.readAll().split('\n')) {
            const qsizetype space = line.indexOf(' ');
            if (space < 0)
                continue;
            if (line.startsWith("error ")) {
                state.SkipWithError(line.mid(space + 1).constData());
                return;
            }
            figures[line.left(space).toStdString()] = line.mid(space + 1).toDouble();
        }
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

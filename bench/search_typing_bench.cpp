// Search as the user types it: the search screen of the app's routes in an offscreen window over
// 100,000 channels with the guide loaded and 150,000 films, a query typed letter by letter 80 ms
// apart on the app's own timers (every last letter changes the trimmed query), and the time from
// the last letter to the first frame drawn with that query's rows (the 250 ms debounce, the
// searches of every kind on the reader, the rows made and laid out, their pictures asked for).

#include "goals.h"
#include "session_catalogue.h"

#include "browse/search_screen_state.h"
#include "catalogue/reader.h"
#include "shell/theme.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace telvora;

namespace {

// Processes events (the screen's timers, the reader's answers, frames) for about `ms`; never
// longer, or the debounce would fire between two letters.
void typingPause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
}

} // namespace

static void SearchTypingToRowsDrawn(benchmark::State &state)
{
    bench::SessionCatalogue &c = bench::sessionCatalogue();
    loadAppFonts();
    App app;
    App::install(&app);
    std::string error;
    {
        bench::SessionApp session;
        if (!session.open(c.service, c.owner, routes::search, error)) {
            state.SkipWithError(error.c_str());
            App::install(nullptr);
            return;
        }
        QQuickItem *screen = session.item(QStringLiteral("searchScreen"));
        auto *search = screen ? screen->property("screenState").value<SearchScreenState *>() : nullptr;
        if (!search) {
            state.SkipWithError("no search screen");
            App::install(nullptr);
            return;
        }
        // The screen loads the guide and the films as it opens; a user types once they are there.
        QElapsedTimer loading;
        loading.start();
        while ((search->guideStatusName() != QLatin1String("ready") || session.films->state().status != CatalogueStatus::ready)
               && loading.elapsed() < 60'000)
            typingPause(20);
        if (search->guideStatusName() != QLatin1String("ready")) {
            state.SkipWithError("the guide did not load");
            App::install(nullptr);
            return;
        }
        // TELVORA_BENCH_QUERIES="a,b" types those instead.
        const QStringList chosen = qEnvironmentVariable("TELVORA_BENCH_QUERIES").split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QStringList queries = !chosen.isEmpty() ? chosen : QStringList{QStringLiteral("cinema"), QStringLiteral("action"), QStringLiteral("nature"),
                                     QStringLiteral("comedy"), QStringLiteral("sport 4"), QStringLiteral("kids 9"),
                                     QStringLiteral("drama 7"), QStringLiteral("news 1"), QStringLiteral("cuisin"),
                                     QStringLiteral("zzzzzz"), QStringLiteral("histoi"), QStringLiteral("auto 3")};
        bool rows = false;
        QObject::connect(search, &SearchScreenState::rowsChanged, search, [&rows] { rows = true; });
        std::vector<double> ms;
        int lastRows = 0;
        qsizetype next = 0;
        const auto typeQuery = [&](const QString &query) {
            for (qsizetype n = 1; n < query.size(); ++n) {
                search->setText(query.left(n));
                typingPause(80);
            }
            rows = false;
            QElapsedTimer timer;
            timer.start();
            search->setText(query);
            while (!rows && timer.elapsed() < 10'000)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
            session.nextFrame();
            const double taken = double(timer.nsecsElapsed()) / 1e6;
            lastRows = search->rowCount();
            // The field emptied, and a pause before the next query as a user's.
            search->clear();
            typingPause(400);
            session.nextFrame();
            return taken;
        };
        // A running app has a warm reader and page cache, and its screen has drawn rows before.
        typeQuery(queries.last());
        for (auto _ : state) {
            const QString query = queries[next++ % queries.size()];
            ms.push_back(typeQuery(query));
            if (qEnvironmentVariableIsSet("TELVORA_BENCH_TRACE"))
                std::fprintf(stderr, "%s %.2f ms %d rows\n", qPrintable(query), ms.back(), lastRows);
        }
        std::sort(ms.begin(), ms.end());
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
        state.counters["max_ms"] = ms.back();
    }
    stopCatalogueReader();
    App::install(nullptr);
}
BENCHMARK(SearchTypingToRowsDrawn)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal typedGoal("SearchTypingToRowsDrawn",
                                      "reported: 6 letters 80 ms apart, 100,000 channels with their guide, 150,000 films");
static telvora::bench::Goal typedP95("SearchTypingToRowsDrawn/p95_ms",
                                     "<= 300 ms from the last letter to its rows drawn (250 ms debounce included)");
static telvora::bench::Goal typedP50("SearchTypingToRowsDrawn/p50_ms", "reported");
static telvora::bench::Goal typedMax("SearchTypingToRowsDrawn/max_ms", "reported");

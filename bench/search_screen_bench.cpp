// Typing a 6-letter query on the search screen over a 200,000-channel and 200,000-film catalogue
// held in the database: the letters come 80 ms apart, and the time runs from the moment the
// debounce after the last letter lets the query through to the moment the rows of that query
// are set (both kinds searched on the reader, joined, turned into rows). The debounce itself
// adds its fixed 250 ms before that; the scheduler here is a manual one so that only the search
// is timed.

#include "fixtures.h"
#include "goals.h"

#include "base/clock.h"
#include "base/scheduler.h"
#include "browse/catalogue_holder.h"
#include "browse/search_screen_state.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/reader.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/table_spec.h"
#include "catalogue/writer.h"
#include "shell/localization.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace telvora;
using namespace std::chrono_literals;

namespace {

constexpr int kItems = 200'000;
// Items go round the categories by i % 400, so each one ends up with 500 channels and 500 films.
constexpr int kCategories = 400;
// The corpus picks words with a literal % 17 and countries with % 10, so those numbers must change
// with the arrays. The accent in one word is why they go through fromUtf8.
const char *const kWords[] = {"Sport", "News", "Cinema", "Kids", "Music", "Docs", "Séries", "Info", "Max", "Plus",
                              "Action", "Nature", "Histoire", "Comedy", "Drama", "Auto", "Cuisine"};
const char *const kCountries[] = {"FR", "UK", "DE", "ES", "IT", "US", "AR", "PT", "NL", "TR"};

// Hands the screen fixed states. The load calls do nothing, so whatever a search needs must
// already be in channels and films before the screen is made.
class CorpusSources final : public SearchSources {
public:
    ChannelsState channels;
    FilmsState films;
    ChannelsState channelsState() const override { return channels; }
    FilmsState filmsState() const override { return films; }
    SeriesState seriesState() const override { return SeriesState::unsupported(); }
    void loadFilms() override {}
    void loadSeries() override {}
    void record(const SearchOpening &) override {}
};

// With no programme query to run, a search here covers channels and films alone. The listener id
// is a constant because no change is ever announced.
class NoGuide final : public SearchGuide {
public:
    bool hasActiveXtreamPlaylist() const override { return false; }
    QCoro::Task<void> refreshGuide() override { co_return; }
    int guideChanges() const override { return 0; }
    int addGuideChangesListener(GuideChangesListener) override { return 1; }
    void removeGuideChangesListener(int) override {}
    std::optional<ProgrammeSearchQuery> programmeSearchQuery(const QString &, const ChannelListPtr &) const override
    {
        return std::nullopt;
    }
};

// Members are destroyed in reverse order, so the lists in sources are let go before dir removes
// the folder they read from.
struct ScreenCorpus {
    QTemporaryDir dir;
    CorpusSources sources;

    ScreenCorpus()
    {
        openCatalogueDatabase(dir.filePath(QStringLiteral("catalogue")));
        std::vector<CatalogueRecord> channels;
        std::vector<CatalogueRecord> films;
        channels.reserve(kItems);
        films.reserve(kItems);
        const qint64 now = appClock().nowMicros();
        // For i = 403, c is 3, which gives the category "ES | Kids 3", the channel "ES | Séries
        // 403 HD" and the film "Auto Cinema 403". Dividing i before the modulus keeps an item's
        // words from simply following its category.
        for (int i = 0; i < kItems; ++i) {
            const int c = i % kCategories;
            const QString country = QLatin1String(kCountries[c % 10]);
            const QString category = QStringLiteral("%1 | %2 %3").arg(country, QString::fromUtf8(kWords[c % 17])).arg(c);
            channels.push_back(std::make_shared<const Channel>(
                QStringLiteral("%1 | %2 %3 %4")
                    .arg(country, QString::fromUtf8(kWords[(i / 7) % 17]), QString::number(i % 977),
                         i % 3 ? QStringLiteral("HD") : QStringLiteral("FHD")),
                QStringLiteral("http://panel.example.net:8080/live/u4821/p9377/%1.ts").arg(100'000 + i), std::nullopt,
                category));
            // Each film is dated one minute before the previous one, in microseconds, so no two
            // share a date.
            films.push_back(std::make_shared<const Film>(
                QString::number(i),
                QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(kWords[(i / 3) % 17]), QString::fromUtf8(kWords[(i / 11) % 17])).arg(i % 1999),
                QStringLiteral("mkv"), std::nullopt, category, std::nullopt, now - qint64(i) * 60'000'000));
        }
        writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("100")), channels);
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::movies, QStringLiteral("100")), films);
        // The stamps are read after the writes because the lists below are opened on their gen.
        // Both are dereferenced unchecked, so the writes must have succeeded.
        const CatalogueStamp live = *readCatalogueStamp(CatalogueKindDb::channels, QStringLiteral("100"));
        const CatalogueStamp movies = *readCatalogueStamp(CatalogueKindDb::movies, QStringLiteral("100"));
        sources.channels = ChannelsState::initial().copyWith(
            {.channels = openDbList(channelTableSpec(),
                                    CatalogueFilter{QStringLiteral("100"), live.gen, std::nullopt, std::nullopt})});
        // The status has to be ready from the start, since loadFilms does nothing here to bring it
        // there.
        sources.films = FilmsState::initial();
        sources.films.status = CatalogueStatus::ready;
        sources.films.list =
            openDbList(filmTableSpec(), CatalogueFilter{QStringLiteral("100"), movies.gen, std::nullopt, std::nullopt});
    }
};

// The static sits inside the function, so the costly corpus is not built at program start but when
// a benchmark first asks for it.
ScreenCorpus &corpus()
{
    static telvora::bench::SharedFixture<ScreenCorpus> fixture;
    return fixture.get([] { return std::make_unique<ScreenCorpus>(); });
}

} // namespace

static void SearchScreenTyping(benchmark::State &state)
{
    ScreenCorpus &c = corpus();
    // Time moves only through advance, so the pauses between letters cost no real waiting.
    ManualScheduler scheduler;
    NoGuide guide;
    SearchScreenState screen(c.sources, guide, scheduler, lookupAppLocalizations(QStringLiteral("en")));
    // Six characters each. "zzzzzz" occurs in no generated name, so it times a search that finds
    // nothing.
    const QStringList queries = {QStringLiteral("cinema"), QStringLiteral("action"), QStringLiteral("nature"),
                                 QStringLiteral("comedy"), QStringLiteral("sport "), QStringLiteral("kids 9"),
                                 QStringLiteral("drama "), QStringLiteral("news 1"), QStringLiteral("cuisin"),
                                 QStringLiteral("zzzzzz")};
    int lastRows = 0;
    // Types one query, returns the milliseconds from the end of its debounce to its rows, and
    // leaves the field empty for the next.
    const auto typeAndWait = [&](const QString &query) {
        // For "cinema" this sets "c" up to "cinem", 80 ms apart. Each gap is shorter than the
        // debounce, so no prefix should start a search.
        for (int n = 1; n < int(query.size()); ++n) {
            screen.setText(query.left(n));
            scheduler.advance(80ms);
        }
        screen.setText(query);
        // Stops one millisecond short of the debounce, so that the step which releases the query
        // falls inside the timed part.
        scheduler.advance(std::chrono::milliseconds(kSearchDebounceMs - 1));
        const int before = screen.searchesStarted();
        bool done = false;
        // Connected only now, so row changes during the typing cannot end the wait early. The
        // lambda refers to the local done, so it must be disconnected before this call returns.
        const QMetaObject::Connection rows =
            QObject::connect(&screen, &SearchScreenState::rowsChanged, [&] { done = true; });
        QElapsedTimer timer;
        timer.start();
        // This last millisecond completes the debounce. Work the screen does directly in the
        // callback is timed too.
        scheduler.advance(1ms);
        // The reader's answer arrives through the event loop, which has to be kept turning until
        // rowsChanged sets done.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QObject::disconnect(rows);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Exactly one search should have started since the count was taken. Another number is
        // reported on stderr, and the sample is still kept.
        if (screen.searchesStarted() != before + 1)
            std::fprintf(stderr, "%s: %d searches\n", qPrintable(query), screen.searchesStarted() - before);
        // Read before clear, which empties the query these rows belong to.
        lastRows = screen.rowCount();
        screen.clear();
        return ms;
    };
    // A running app has a warm reader and page cache.
    typeAndWait(queries.first());
    std::vector<double> ms;
    qsizetype next = 0;
    for (auto _ : state) {
        // The ten queries take turns, so the 100 iterations time each of them ten times.
        const QString query = queries[next++ % queries.size()];
        ms.push_back(typeAndWait(query));
        if (qEnvironmentVariableIsSet("TELVORA_BENCH_TRACE"))
            std::fprintf(stderr, "%s %.2f ms %d rows\n", qPrintable(query), ms.back(), lastRows);
    }
    // Sorting turns percentiles into indexes: with 100 samples p50 is ms[50] and p95 is ms[95].
    // The min keeps the index inside the vector.
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    stopCatalogueReader();
}
// Real time is used because the search runs on the reader, whose work this thread's CPU time would
// miss. The benchmark's own figure also covers the typing, while the counters hold just the wait
// for rows.
BENCHMARK(SearchScreenTyping)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal typingGoal("SearchScreenTyping",
                                       "6 letters typed, 200,000 channels and 200,000 films: rows after the debounce");
// The part after the slash is the counter's name as set above, so the two must be renamed
// together.
static telvora::bench::Goal typingP95("SearchScreenTyping/p95_ms", "reported; the keystrokes themselves never wait");

// Reading a 200,000-film list in the kind's order ("added_at DESC, name_lower, pos") page by
// page: sequentially, as a scrolling screen does, and by random jumps; beside the floor of the
// same page read by one plain ORDER BY ... LIMIT 100 OFFSET k query (prepared once, its rows
// decoded into the same records).

#include "film_catalogue.h"
#include "fixtures.h"
#include "goals.h"

#include "catalogue/catalogue_store.h"
#include "catalogue/stored_catalogue_lists.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace telvora;

namespace {

using telvora::bench::catalogue;
using telvora::bench::FilmCatalogue;
using telvora::bench::kFilms;
constexpr int kPage = kCataloguePageSize;

std::vector<int> jumpPages()
{
    std::mt19937 random(99);
    std::vector<int> pages;
    for (int i = 0; i < 200; ++i)
        pages.push_back(int(random() % (kFilms / kPage)));
    return pages;
}

} // namespace

static void CatalogueListSequentialPage(benchmark::State &state)
{
    FilmCatalogue &c = catalogue();
    DbListPtr<Film> list = c.list();
    int page = 0;
    for (auto _ : state) {
        // Every row of the page, as a screen scrolling through it asks for them.
        for (int i = 0; i < kPage; ++i)
            benchmark::DoNotOptimize(list->at(qsizetype(page) * kPage + i));
        if (++page == kFilms / kPage) {
            page = 0;
            list = c.list();
        }
    }
}
BENCHMARK(CatalogueListSequentialPage)->Unit(benchmark::kMicrosecond)->Iterations(2000);
static telvora::bench::Goal sequentialGoal("CatalogueListSequentialPage", "<= 2 ms per page of 100 rows");

static void CatalogueListRandomJump(benchmark::State &state)
{
    FilmCatalogue &c = catalogue();
    const std::vector<int> pages = jumpPages();
    size_t n = 0;
    for (auto _ : state) {
        // A fresh list knows no neighbour: the page is found through one OFFSET read of keys.
        state.PauseTiming();
        DbListPtr<Film> list = c.list();
        const int page = pages[n++ % pages.size()];
        state.ResumeTiming();
        for (int i = 0; i < kPage; ++i)
            benchmark::DoNotOptimize(list->at(qsizetype(page) * kPage + i));
    }
}
BENCHMARK(CatalogueListRandomJump)->Unit(benchmark::kMicrosecond)->Iterations(200);
static telvora::bench::Goal jumpGoal("CatalogueListRandomJump", "<= 1.2 x CatalogueListOffsetFloor");

static void CatalogueListOffsetFloor(benchmark::State &state)
{
    FilmCatalogue &c = catalogue();
    const std::vector<int> pages = jumpPages();
    const SqlCondition where = c.filter.whereClause();
    DbStatement statement(*catalogueStore().uiConnection(),
                          QStringLiteral("SELECT ") + filmTableSpec().columns + QStringLiteral(" FROM movies WHERE ") + where.sql +
                              QStringLiteral(" ORDER BY added_at DESC, name_lower, pos LIMIT 100 OFFSET ?"));
    size_t n = 0;
    for (auto _ : state) {
        std::vector<DbValue> args = where.args;
        args.emplace_back(qint64(pages[n++ % pages.size()]) * kPage);
        for (const DbRow &row : statement.query(args))
            benchmark::DoNotOptimize(Film::fromRow(row));
    }
}
BENCHMARK(CatalogueListOffsetFloor)->Unit(benchmark::kMicrosecond)->Iterations(200);
static telvora::bench::Goal floorGoal("CatalogueListOffsetFloor", "floor of a random jump (same pages)");

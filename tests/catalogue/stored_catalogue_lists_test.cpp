/*
 * Checks how a stored catalogue is read back: the SQL a category filter turns into, the decay of
 * usage scores, and the lists opened on the tables. The fixture tests write rows for playlist
 * "p1", then open a list on them and cast its view to the database view class to reach counts, key
 * lookups and ranking. The clock, the database and the caches of lists are shared state, so a test
 * sets the clock before it writes and takes the generation number that write() returns for its
 * filters. The last two tests cover the caches, one of them at process exit.
 */
#include "catalogue/catalogue_view.h"
#include "list_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::channel;
using telvora::test::film;

namespace {

// One day in microseconds, 24 * 3600 * 1'000'000, the unit of the times given to UsageEntry, so it
// can be added to them directly.
constexpr qint64 kDay = 86'400'000'000;

// The arguments must stand in the order of the question marks: playlist, generation, then the
// category names. Excluding needs the IS NULL arm because in SQL a null category makes NOT IN
// yield null, and WHERE drops such a row.
TEST(CatalogueFilter, WhereClauseBindsEveryNameAndKeepsUncategorisedRowsWhenExcluding)
{
    // An absent list means no restriction, which differs from an empty one: an empty include list
    // gives "IN ()" and matches no row, while an empty exclude list adds nothing to the condition.
    struct Case {
        std::optional<QStringList> include, exclude;
        QString prefix, sql;
        std::vector<DbValue> args;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "", "playlist = ? AND gen = ?", {QString("p"), qint64(3)}},
        {QStringList{"A", "B"}, std::nullopt, "", "playlist = ? AND gen = ? AND category IN (?, ?)",
         {QString("p"), qint64(3), QString("A"), QString("B")}},
        {QStringList{"A", "B"}, std::nullopt, "c", "c.playlist = ? AND c.gen = ? AND c.category IN (?, ?)",
         {QString("p"), qint64(3), QString("A"), QString("B")}},
        {QStringList{}, std::nullopt, "", "playlist = ? AND gen = ? AND category IN ()", {QString("p"), qint64(3)}},
        {std::nullopt, QStringList{}, "", "playlist = ? AND gen = ?", {QString("p"), qint64(3)}},
        {std::nullopt, QStringList{"x'); DROP TABLE movies; --"}, "",
         "playlist = ? AND gen = ? AND (category IS NULL OR category NOT IN (?))",
         {QString("p"), qint64(3), QString("x'); DROP TABLE movies; --")}},
    };
    for (const Case &c : cases) {
        // The prefix is a table alias put before each column, so "c" turns category into
        // c.category for use in a join.
        const SqlCondition w = CatalogueFilter{"p", 3, c.include, c.exclude}.whereClause(c.prefix);
        EXPECT_EQ(w.sql, c.sql);
        EXPECT_EQ(w.args, c.args) << c.sql.toStdString();
    }
}

// The score is multiplied by one half for each 30 days of age, so 8 becomes 4, 2 and 1 after 30,
// 60 and 90 days. An age below zero counts as no age.
TEST(UsageEntry, DecaysByHalfEveryThirtyDays)
{
    const qint64 t0 = 1'700'000'000'000'000;
    const UsageEntry e(8, t0);
    EXPECT_EQ(e.decayedScore(t0), 8);
    EXPECT_EQ(e.decayedScore(t0 - kDay), 8);  // from the future: not decayed
    EXPECT_EQ(e.decayedScore(t0 + 30 * kDay), 4);
    EXPECT_EQ(e.decayedScore(t0 + 60 * kDay), 2);
    EXPECT_EQ(e.decayedScore(t0 + 90 * kDay), 1);
    // Decay is smooth between the steps: 129.7 / 30 is about 4.32 halvings, and 2 to the power
    // -4.32 is about 0.05.
    EXPECT_NEAR(UsageEntry(1, t0).decayedScore(t0 + qint64(129.7 * kDay)), 0.05, 0.0005);

    // The JSON form keeps whole milliseconds: the last 999 microseconds are cut off, not rounded
    // up, so a round trip can make an entry slightly older.
    const UsageEntry back = *UsageEntry::fromJson(UsageEntry(2.5, 1'700'000'000'123'999).toJson());
    EXPECT_EQ(back, UsageEntry(2.5, 1'700'000'000'123'000));
    // Both fields must be present and be numbers, and the time must be whole. The last text has a
    // whole number and is refused for its size alone.
    for (const char *bad : {R"({"s": "1", "t": 5})", R"({"s": 1, "t": "5"})", R"({"s": 1, "t": 1.5})", R"({"s": 1})",
                            R"({"s": 1, "t": 8640000000000001})"})
        EXPECT_FALSE(UsageEntry::fromJson(QJsonDocument::fromJson(bad).object()).has_value()) << bad;
}

class CatalogueLists : public telvora::test::CatalogueListTest {};

// A caller gets a list to read in either case: with no stamp, or with a catalogue of no rows, it
// is an empty one in memory instead of a null pointer.
TEST_F(CatalogueLists, OpensTheCurrentGenerationOrAnEmptyList)
{
    EXPECT_FALSE(readCatalogueStamp(CatalogueKindDb::movies, "p1"));
    auto none = openCatalogueList(filmTableSpec(), "p1");
    EXPECT_EQ(none->form(), CatalogueList<Film>::Form::memory);
    EXPECT_EQ(none->length(), 0);

    // Set before the write, because the stamp below is compared with this exact time.
    clock.setMicros(1'700'000'000'000'000);
    const qint64 gen = write(CatalogueKindDb::movies, std::vector<FilmPtr>{film("a", "A", 5, "X", "pa"), film("b", "B", 6, std::nullopt, "pb")});
    const auto stamp = readCatalogueStamp(CatalogueKindDb::movies, "p1");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*stamp, (CatalogueStamp{2, gen, 1'700'000'000'000'000}));
    auto list = openCatalogueList(filmTableSpec(), "p1");
    ASSERT_EQ(list->form(), CatalogueList<Film>::Form::paged);
    EXPECT_EQ(list->length(), 2);
    EXPECT_EQ(list->at(1)->id(), "b");
    EXPECT_EQ(*list->at(1)->source(), "p1");

    write(CatalogueKindDb::movies, std::vector<FilmPtr>{});
    EXPECT_EQ(openCatalogueList(filmTableSpec(), "p1")->form(), CatalogueList<Film>::Form::memory);
}

// Runs the same questions twice, first with the stored counts and then without them, so both
// sources have to agree on null, empty and named categories.
TEST_F(CatalogueLists, CountsComeFromTheStoredCountsOrFromTheTable)
{
    std::vector<ChannelPtr> rows;
    for (int i = 0; i < 20; ++i) {
        // The remainder of i by 4 picks the category: 0 leaves it null, 1 is News, 2 is Sport and
        // 3 is the empty text, five rows of each.
        std::optional<QString> category;
        if (i % 4 == 1)
            category = "News";
        else if (i % 4 == 2)
            category = "Sport";
        else if (i % 4 == 3)
            category = QString("");
        rows.push_back(channel(QString("C%1").arg(i), QString("u%1").arg(i), category));
    }
    const qint64 gen = write(CatalogueKindDb::channels, rows);
    const CategoryCounts all = {{std::nullopt, 5}, {QString(""), 5}, {QString("News"), 5}, {QString("Sport"), 5}};
    for (bool stored : {true, false}) {
        // The second pass starts by emptying the stored counts, which leaves the table of rows as
        // the source of the numbers.
        if (!stored)
            db().execute("DELETE FROM category_counts", {});
        const CatalogueFilter f{"p1", gen, std::nullopt, std::nullopt};
        EXPECT_EQ(categoryCountsOf(f, CatalogueKindDb::channels), all);
        // A name without rows yields no entry at all, not an entry of zero.
        const CatalogueFilter inc{"p1", gen, QStringList{"News", "Nothing"}, std::nullopt};
        EXPECT_EQ(categoryCountsOf(inc, CatalogueKindDb::channels), (CategoryCounts{{QString("News"), 5}}));
        const CatalogueFilter exc{"p1", gen, std::nullopt, QStringList{"News"}};
        EXPECT_EQ(categoryCountsOf(exc, CatalogueKindDb::channels),
                  (CategoryCounts{{std::nullopt, 5}, {QString(""), 5}, {QString("Sport"), 5}}));
        // Twenty rows less the five of News; the null category stays in, as the filter's SQL asks.
        EXPECT_EQ(openDbList(channelTableSpec(), exc)->length(), 15);
        EXPECT_EQ(openDbList(channelTableSpec(), CatalogueFilter{"p1", gen, QStringList{"Nothing"}, std::nullopt})->length(), 0);
        // The empty name counts the rows without a category, null or empty.
        auto list = openDbList(channelTableSpec(), f);
        auto &view = static_cast<DbChannelView &>(list->view());
        EXPECT_EQ(view.countInCategory(QString("")), 10);
        // No category given means the whole list, unlike the empty name above.
        EXPECT_EQ(view.countInCategory(std::nullopt), 20);
        // Unlike countInCategory, this gives 0 for the empty name, although five rows store an
        // empty category.
        EXPECT_EQ(view.categoryRowCount(""), 0);
        EXPECT_EQ(view.categories(), (QStringList{"News", "Sport"}));
        EXPECT_EQ(list->view().rankedCategory(QString(""), nullptr)->length(), 10);
        for (const auto &row : allRowsOf(*list->view().rankedCategory(QString(""), nullptr)))
            EXPECT_TRUE(row->category().value_or("").isEmpty());
    }
}

// A long list of keys is split over several statements, and the results are joined in statement
// order. So the order of the result follows neither the keys as given nor the positions overall.
TEST_F(CatalogueLists, RowsForKeysReadsFourHundredKeysPerStatement)
{
    std::vector<FilmPtr> rows;
    // The ids repeat after 930 rows, so id0 to id19 stand at positions 0 to 19 and again at 930 to
    // 949.
    for (int i = 0; i < 950; ++i)
        rows.push_back(film(QString("id%1").arg(i % 930), QString("F%1").arg(i), i, "C", QString("p%1").arg(i)));
    write(CatalogueKindDb::movies, rows);
    auto list = openCatalogueList(filmTableSpec(), "p1");
    auto &view = static_cast<DbFilmView &>(list->view());
    QStringList keys;
    for (int i = 899; i >= 0; --i)
        keys.append(QString("id%1").arg(i));
    std::vector<qint64> positions;
    // Made after the write and the opening of the list, so that it records the statements of the
    // lookup alone.
    telvora::test::StatementLog log(db());
    const auto found = view.rowsForKeys(keys, std::nullopt, &positions);
    std::vector<int> sizes;
    for (const QString &sql : log.statements())
        sizes.push_back(int(sql.count('?')) - 2);
    EXPECT_EQ(sizes, (std::vector<int>{400, 400, 100}));
    // id0..id19 have two rows each: every row of a key comes back, by pos within a statement.
    EXPECT_EQ(found.size(), size_t(920));
    EXPECT_EQ(positions.size(), found.size());
    // The first statement asks for id899 down to id500 and returns its rows by position, so id500
    // leads although id899 was the first key.
    EXPECT_EQ(found[0]->id(), "id500");
    EXPECT_EQ(positions[0], 500);
    // The last statement asks for id99 to id0. Its rows end with the second copies, the last of
    // them id19 at 949.
    EXPECT_EQ(found.back()->id(), "id19");
    EXPECT_EQ(positions.back(), 949);
}

TEST_F(CatalogueLists, RankedCategoryPutsUsedRowsInFrontOfAPagedRest)
{
    clock.setMicros(1'700'000'000'000'000);
    std::vector<FilmPtr> rows;
    for (int i = 0; i < 300; ++i) {
        const bool inCategory = i < 250;
        // Every tenth film has no added time and the others share 17 times, so the order has to
        // cope with gaps and ties.
        rows.push_back(film(QString("f%1").arg(i), QString("Film %1").arg(i, 3, 10, QChar('0')),
                            i % 10 == 0 ? std::nullopt : std::optional<qint64>(1'600'000'000'000 + (i % 17) * 1000),
                            inCategory ? "Drama" : "Other", QString("p%1").arg(i)));
    }
    write(CatalogueKindDb::movies, rows);
    auto list = openCatalogueList(filmTableSpec(), "p1");
    const qint64 now = clock.nowMicros();
    // The two entries with score 9 would lead the list if they were not dropped, one for its
    // category and one for having no row.
    auto usage = std::make_shared<const UsageMap>(UsageMap{{"f7", UsageEntry(1, now)},
                                                           {"f100", UsageEntry(5, now)},
                                                           {"f249", UsageEntry(3, now)},
                                                           {"f280", UsageEntry(9, now)},  // another category
                                                           {"gone", UsageEntry(9, now)}});
    auto &view = static_cast<DbFilmView &>(list->view());
    auto ranked = view.buildRankedCategory(QString("Drama"), usage);
    ASSERT_EQ(ranked->form(), CatalogueList<Film>::Form::prefixed);
    // The cast is valid because the form was asserted just before.
    const auto &prefixed = static_cast<const PrefixedDbList<Film> &>(*ranked);
    ASSERT_EQ(prefixed.head().size(), size_t(3));
    EXPECT_EQ(prefixed.head()[0]->id(), "f100");
    EXPECT_EQ(prefixed.head()[1]->id(), "f249");
    EXPECT_EQ(prefixed.head()[2]->id(), "f7");
    EXPECT_EQ(prefixed.rest()->length(), 247);
    // Used rows are kept out of the rest by position, with one placeholder for each row of the
    // head, so that none shows up twice.
    EXPECT_TRUE(prefixed.rest()->rows().whereSql().endsWith(" AND ((category = ?) AND (pos NOT IN (?, ?, ?)))"));
    // Indexes past the head move into the rest: index 3 less the three head rows is its row 0.
    EXPECT_EQ(ranked->at(3)->id(), prefixed.rest()->at(0)->id());

    // The rest is the category in the kind's order without the used rows.
    std::vector<FilmPtr> expected;
    for (const FilmPtr &f : rows) {
        if (f->category() == "Drama" && f->id() != "f7" && f->id() != "f100" && f->id() != "f249")
            expected.push_back(f);
    }
    // Films that compare equal must keep the order they were written in, so the sort has to be
    // stable.
    std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) { return filmTableSpec().less(*a, *b); });
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(*ranked->at(qsizetype(i) + 3)->poster(), *expected[i]->poster()) << i;

    // With no usage there is no head to put in front, so the plain paged list comes back with the
    // 300 - 250 films of the other category.
    auto unused = view.buildRankedCategory(QString("Other"), std::make_shared<const UsageMap>());
    EXPECT_EQ(unused->form(), CatalogueList<Film>::Form::paged);
    EXPECT_EQ(unused->length(), 50);
}

// The cache holds one list at a time. A key that is not there gives an empty list, and two such
// keys give the same instance.
TEST_F(CatalogueLists, StoringAListInACacheReplacesTheOtherEntries)
{
    auto first = MemoryList<Channel>::create({channel("A", "ua", std::nullopt)});
    auto second = MemoryList<Channel>::create({channel("B", "ub", std::nullopt)});
    replaceWithSingleEntry(catalogueListCaches().channels, QString("k1"), CatalogueListPtr<Channel>(first));
    EXPECT_EQ(cachedChannelList("k1"), first);
    replaceWithSingleEntry(catalogueListCaches().channels, QString("k2"), CatalogueListPtr<Channel>(second));
    EXPECT_EQ(catalogueListCaches().channels.size(), size_t(1));
    EXPECT_EQ(cachedChannelList("k2"), second);
    EXPECT_EQ(cachedChannelList("k1")->length(), 0);
    EXPECT_EQ(cachedChannelList("k1"), cachedChannelList("k3"));
}

// The app ends with a list still in the caches: the list lets go of its pages after the page
// cache of the process, made after the caches, has gone.
TEST_F(CatalogueLists, AListStillCachedWhenTheProcessEndsLetsGoOfItsPages)
{
    // In this style the child process runs the test program again from its start instead of going
    // on from a fork, so it picks up the variable set below when it starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child starts afresh with freed memory overwritten, so a use after free shows.
    qputenv("MALLOC_PERTURB_", "165");
    // The block runs in the child. std::exit destroys the static objects, which is the moment
    // under test. Code 7 means that the list was read and one page was cached; a crash during the
    // teardown ends the child by a signal and fails the check.
    EXPECT_EXIT(
        {
            catalogueListCaches().clear();
            write(CatalogueKindDb::movies, std::vector<FilmPtr>{film("a", "A", 5, "X", "pa"), film("b", "B", 6, "X", "pb")});
            bool read = false;
            {
                auto list = openCatalogueList(filmTableSpec(), "p1");
                replaceWithSingleEntry(catalogueListCaches().films, QString("p1"), list);
                read = list->at(1)->id() == "b" && cachedCataloguePageCount() == 1;
            }
            // Only the cache holds the list now.
            std::exit(read ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // follow.
    qunsetenv("MALLOC_PERTURB_");
}

} // namespace

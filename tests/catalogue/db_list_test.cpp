#include "catalogue/catalogue_view.h"
#include "catalogue/key_order.h"
#include "catalogue/stored_catalogue_lists.h"
#include "list_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace telvora;
using telvora::test::film;

namespace {

// A few hundred films with ties in names and times, times missing, duplicate ids, and names
// whose order differs between UTF-16 units and code points (U+E000 against U+1F600).
std::vector<FilmPtr> trickyFilms(int n)
{
    const QString names[] = {QStringLiteral("alpha"), QStringLiteral("Alpha"), QStringLiteral("beta"),
                             QStringLiteral("\U0001F600 smile"), QStringLiteral("\uE000 private"), QStringLiteral("zeta"),
                             QStringLiteral("gamma ") + QString::number(7)};
    std::vector<FilmPtr> films;
    for (int i = 0; i < n; ++i) {
        std::optional<qint64> added;
        if (i % 5 != 0)
            added = 1'600'000'000'000 + qint64(i % 9) * 86'400'000;
        const QString id = i % 7 == 3 ? QStringLiteral("dup%1").arg(i % 4) : QStringLiteral("f%1").arg(i);
        films.push_back(film(id, names[(i * 3) % 7], added, QStringLiteral("C%1").arg(i % 4), QStringLiteral("p%1").arg(i)));
    }
    return films;
}

class PagedList : public telvora::test::CatalogueListTest {
protected:
    void SetUp() override
    {
        CatalogueListTest::SetUp();
        gen = write(CatalogueKindDb::movies, trickyFilms(kRows));
        filter = CatalogueFilter{QStringLiteral("p1"), gen, std::nullopt, std::nullopt};
    }
    DbListPtr<Film> list(const QString &order, qsizetype length = kRows)
    {
        const SqlCondition where = filter.whereClause();
        return DbList<Film>::create(filmTableSpec(), filter, where.sql, where.args, order, length);
    }
    // The posters (unique per row) in the database's own order.
    QStringList oracle(const QString &order)
    {
        QStringList posters;
        const QString full = order == "pos" ? order : order + ", pos";
        for (const DbRow &r : db().query("SELECT poster FROM movies WHERE playlist = ? AND gen = ? ORDER BY " + full,
                                         {filter.playlist, gen}))
            posters.append(r.text("poster"));
        return posters;
    }
    QStringList oracleIds(const QString &order)
    {
        QStringList ids;
        const QString full = order == "pos" ? order : order + ", pos";
        for (const DbRow &r :
             db().query("SELECT id FROM movies WHERE playlist = ? AND gen = ? ORDER BY " + full, {filter.playlist, gen}))
            ids.append(r.text("id"));
        return ids;
    }

    static constexpr int kRows = 650;
    qint64 gen = 0;
    CatalogueFilter filter;
};

class PagedListOrder : public PagedList, public ::testing::WithParamInterface<const char *> {};

TEST_P(PagedListOrder, EveryIndexReadInAnyOrderMatchesTheDatabaseOrder)
{
    const QString order = QString::fromLatin1(GetParam());
    const QStringList expected = oracle(order);
    ASSERT_EQ(expected.size(), kRows);
    // The named sequences first (250 then 150; page 3 after page 2; a seventh page), then
    // random jumps and short walks, then the same after every page was dropped.
    std::vector<int> script = {250, 150, 0, 99, 100, 299, 200, 300, 400, 649, 350, 120, 50, 199, 500, 600, 10};
    std::mt19937 random(4242);
    for (int i = 0; i < 300; ++i) {
        const int at = int(random() % kRows);
        script.push_back(at);
        if (i % 10 == 0) {
            for (int k = 1; k < 150 && at + k < kRows; k += 37)
                script.push_back(at + k);
        }
    }
    auto paged = list(order);
    for (int pass = 0; pass < 2; ++pass) {
        for (int index : script)
            ASSERT_EQ(paged->at(index)->poster().value_or(""), expected[index]) << "index " << index << " pass " << pass;
        dropCachedCataloguePages();
    }
}

TEST_P(PagedListOrder, IndexOfKeyFindsTheFirstRowOfAKeyInListOrder)
{
    const QString order = QString::fromLatin1(GetParam());
    const QStringList ids = oracleIds(order);
    for (const QString &key : {QStringLiteral("dup0"), QStringLiteral("dup1"), QStringLiteral("dup2"),
                               QStringLiteral("dup3"), QStringLiteral("f0"), QStringLiteral("f649"),
                               QStringLiteral("f250"), QStringLiteral("missing")}) {
        // A fresh list answers from the database; a list whose pages are loaded from them.
        auto fresh = list(order);
        EXPECT_EQ(fresh->indexOfKey(key), ids.indexOf(key)) << key.toStdString();
        EXPECT_EQ(fresh->indexOfKey(key), ids.indexOf(key)) << "remembered " << key.toStdString();
        auto loaded = list(order);
        for (int i = 0; i < kRows; i += 100)
            loaded->at(i);
        EXPECT_EQ(catalogueIndexOf(*loaded, key), ids.indexOf(key)) << "loaded " << key.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, PagedListOrder,
                         ::testing::Values("pos", "name_lower", "added_at DESC, name_lower"));

TEST_F(PagedList, OrderIsParsedOnceAndEndsWithPos)
{
    EXPECT_EQ(list("pos")->rows().orderBy(), "pos");
    EXPECT_TRUE(list("pos")->rows().rowValueKeyset());
    EXPECT_EQ(list("name_lower")->rows().orderBy(), "name_lower, pos");
    EXPECT_TRUE(list("name_lower")->rows().rowValueKeyset());
    auto films = list("added_at DESC, name_lower");
    EXPECT_EQ(films->rows().orderBy(), "added_at DESC, name_lower, pos");
    EXPECT_FALSE(films->rows().rowValueKeyset());
    EXPECT_EQ(films->rows().orderColumns(),
              (std::vector<OrderColumn>{{"added_at", true}, {"name_lower", false}, {"pos", false}}));
    EXPECT_EQ(list("pos", 2873)->describe(), "DbList<Film>(movies, 2873)");
}

TEST_F(PagedList, NextPagesAreReadByKeysetAndOffsetOnlyForAJump)
{
    auto byPos = list("pos");
    byPos->at(250);
    {
        telvora::test::StatementLog log(db());
        byPos->at(150);  // page 1, before page 2's first keys, reversed
        byPos->at(350);  // page 3, after page 2's last keys
        for (const QString &sql : log.statements())
            EXPECT_FALSE(sql.contains("OFFSET")) << sql.toStdString();
        ASSERT_EQ(log.statements().size(), 2);
        EXPECT_TRUE(log.statements()[0].contains("(pos) < (?) ORDER BY pos DESC LIMIT ?"));
        EXPECT_TRUE(log.statements()[1].contains("(pos) > (?) ORDER BY pos LIMIT ?"));
    }
    auto films = list("added_at DESC, name_lower");
    films->at(0);
    telvora::test::StatementLog log(db());
    films->at(100);
    for (const QString &sql : log.statements())
        EXPECT_FALSE(sql.contains("OFFSET") || sql.contains(" OR ")) << sql.toStdString();
}

TEST_F(PagedList, ARowTheDatabaseNoLongerGivesFailsInsteadOfShowingAnother)
{
    // The length counts 50 rows more than the generation holds: the short last page must not
    // answer its missing indexes with its last row.
    auto tooLong = list("added_at DESC, name_lower", kRows + 50);
    EXPECT_NO_THROW(tooLong->at(kRows - 1));
    try {
        tooLong->at(kRows + 10);
        FAIL() << "no error";
    } catch (const CatalogueIndexError &e) {
        EXPECT_EQ(e.message(), "Index out of range");
        EXPECT_EQ(e.index(), kRows + 10);
        EXPECT_EQ(e.length(), kRows + 50);
    }
    EXPECT_THROW(tooLong->at(-1), CatalogueIndexError);
    EXPECT_THROW(tooLong->at(kRows + 50), CatalogueIndexError);
    EXPECT_EQ(tooLong->tryAt(kRows + 10), nullptr);

    // Two refreshes later the list's generation is gone: read pages stay, others fail.
    auto old = list("pos");
    const QString first = *old->at(0)->poster();
    write(CatalogueKindDb::movies, trickyFilms(10));
    write(CatalogueKindDb::movies, trickyFilms(10));
    EXPECT_EQ(*old->at(5)->poster(), "p5");
    EXPECT_EQ(first, "p0");
    EXPECT_THROW(old->at(300), CatalogueIndexError);
}

TEST_F(PagedList, PageCachesStayWithinSixPagesPerListAndFortyInAll)
{
    std::vector<DbListPtr<Film>> lists;
    for (int l = 0; l < 7; ++l)
        lists.push_back(list(l % 2 ? "pos" : "added_at DESC, name_lower"));
    for (int l = 0; l < 7; ++l) {
        for (int p = 0; p < 5; ++p)
            lists[l]->at(p * 100);
    }
    EXPECT_EQ(cachedCataloguePageCount(), 35);
    // A sixth page for every list: beyond 40 the least recently touched pages go, whichever
    // list holds them (list 0's pages 0 and 1), and are read again through their kept keys.
    for (int l = 0; l < 7; ++l)
        lists[l]->at(550);
    EXPECT_EQ(cachedCataloguePageCount(), kCachedPagesLimit);
    EXPECT_EQ(lists[0]->rows().cachedPages(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_TRUE(lists[0]->rows().knowsKeysOf(0));
    size_t total = 0;
    for (const auto &l : lists) {
        EXPECT_LE(l->rows().cachedPages().size(), size_t(kPagesPerList));
        total += l->rows().cachedPages().size();
    }
    EXPECT_EQ(total, size_t(kCachedPagesLimit));
    EXPECT_EQ(*lists[0]->at(50)->poster(), oracle("added_at DESC, name_lower")[50]);
    EXPECT_EQ(cachedCataloguePageCount(), kCachedPagesLimit);

    dropCachedCataloguePages();
    EXPECT_EQ(cachedCataloguePageCount(), 0);
    for (const auto &l : lists)
        EXPECT_TRUE(l->rows().cachedPages().empty());
    EXPECT_EQ(*lists[1]->at(420)->poster(), oracle("pos")[420]);
    EXPECT_EQ(cachedCataloguePageCount(), 1);
}

TEST_F(PagedList, ASeventhPageDropsThePageLoadedFirst)
{
    auto paged = list("pos");
    for (int p = 0; p < 6; ++p)
        paged->at(p * 100);
    paged->at(5);  // page 0 read again a moment ago
    paged->at(600);
    EXPECT_EQ(paged->rows().cachedPages(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(cachedCataloguePageCount(), 6);
}

TEST_F(PagedList, RemembersAtMostSixteenPositions)
{
    auto paged = list("pos");
    for (int i = 0; i < 17; ++i)
        paged->indexOfKey(QStringLiteral("nothing%1").arg(i));
    EXPECT_EQ(paged->rows().rememberedPositions(), kRememberedPositions);
    telvora::test::StatementLog log(db());
    paged->indexOfKey("nothing16");
    EXPECT_TRUE(log.statements().isEmpty());
    paged->indexOfKey("nothing0");
    EXPECT_EQ(log.statements().size(), 1);
}

TEST_F(PagedList, PrefixedListPutsItsHeadBeforeTheRest)
{
    auto rest = list("pos");
    std::vector<FilmPtr> head = {film("h1", "H1", 1, "C0", "ph1"), film("h2", "H2", 1, "C0", "ph2"),
                                 film("h3", "H3", 1, "C0", "ph3")};
    auto prefixed = std::make_shared<const PrefixedDbList<Film>>(head, rest);
    EXPECT_EQ(prefixed->length(), kRows + 3);
    EXPECT_EQ(*prefixed->at(1)->poster(), "ph2");
    EXPECT_EQ(*prefixed->at(3)->poster(), "p0");
    EXPECT_EQ(catalogueIndexOf(*prefixed, QString("h3")), 2);
    EXPECT_EQ(catalogueIndexOf(*prefixed, QString("f9")), 12);
    EXPECT_EQ(catalogueIndexOf(*prefixed, QString("missing")), -1);
    EXPECT_THROW(prefixed->at(kRows + 3), CatalogueIndexError);
    // A prefixed list is held in memory for its view.
    EXPECT_NE(dynamic_cast<FilmIndex *>(&prefixed->view()), nullptr);
    EXPECT_NE(dynamic_cast<DbFilmView *>(&rest->view()), nullptr);
}

TEST_F(PagedList, WithoutTheDatabaseReadsFail)
{
    auto paged = list("pos");
    catalogueStore().reset();
    EXPECT_THROW(paged->at(0), StateError);
    EXPECT_EQ(paged->tryAt(0), nullptr);
}

TEST(KeyOrder, ComparesLikeSqlite)
{
    struct Case {
        DbValue a, b;
        int sign;
    };
    const Case cases[] = {
        {QString("\U0001F600"), QString("\uE000"), 1},  // UTF-16 units would say smaller
        {QString("\uFFFF"), QString("\U00010000"), -1},
        {QString("ab"), QString("abc"), -1},
        {QString("b"), QString("abc"), 1},
        {DbValue{}, qint64(-5), -1},
        {qint64(3), 2.5, 1},
        {qint64(9), QString(""), -1},
        {DbValue{}, DbValue{}, 0},
    };
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const Case &c : cases)
        EXPECT_EQ(sign(compareDbValues(c.a, c.b)), c.sign);
    const std::vector<OrderColumn> order = {{"added_at", true}, {"pos", false}};
    EXPECT_LT(compareKeyTuples(order, {qint64(5), qint64(1)}, {DbValue{}, qint64(0)}), 0);  // NULL last when descending
    EXPECT_LT(compareKeyTuples(order, {qint64(5), qint64(1)}, {qint64(5), qint64(2)}), 0);
}

} // namespace

// The list caches are process-wide like the page cache and may be made before it (the live
// screen's caches are): at exit the lists they still hold leave the page cache after it is gone.
class PagedListCachedAtExit : public PagedList {
protected:
    void SetUp() override
    {
        // The death test's child runs this again: its caches come first there too.
        catalogueListCaches();
        PagedList::SetUp();
    }
};

TEST_F(PagedListCachedAtExit, LeavesThePageCacheCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const DbListPtr<Film> films = list("pos");
            for (int page = 0; page < 5; ++page)
                films->at(page * 100);
            catalogueListCaches().films.emplace(QStringLiteral("p1"), films);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

#include "catalogue/catalogue_store.h"
#include "catalogue/kinds.h"
#include "catalogue/reader.h"
#include "catalogue/search.h"
#include "catalogue/search_blocks.h"
#include "catalogue/sqlite_db.h"
#include "catalogue/table_spec.h"
#include "list_fixture.h"
#include "support/async.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

class Search : public CatalogueListTest {
protected:
    void TearDown() override
    {
        stopCatalogueReader();
        CatalogueListTest::TearDown();
    }

    template <typename T>
    DbListPtr<T> listOf(CatalogueKindDb kind, const QString &playlist = QStringLiteral("p1"))
    {
        const std::optional<CatalogueStamp> stamp = readCatalogueStamp(kind, playlist);
        return openDbList(tableSpecOf<T>(), CatalogueFilter{playlist, stamp->gen, std::nullopt, std::nullopt});
    }

    template <typename T>
    QStringList keysOf(const SearchPage<T> &page)
    {
        QStringList keys;
        for (const RecordPtr<T> &r : page.items)
            keys << tableSpecOf<T>().keyOf(*r);
        return keys;
    }

    template <typename T>
    SearchPage<T> search(const DbListPtr<T> &list, const QString &query, const QStringList &order,
                         const UsageMapPtr &usage = nullptr)
    {
        return runTask(searchDbCatalogue(list, query, order, usage));
    }
};

const QStringList kOrder{QStringLiteral("Sport"), QStringLiteral("News")};

std::vector<ChannelPtr> newsChannels()
{
    return {
        channel(QStringLiteral("BBC News"), QStringLiteral("u0"), QStringLiteral("News")),
        channel(QStringLiteral("Sky News"), QStringLiteral("u1"), QStringLiteral("News")),
        channel(QStringLiteral("News Sport"), QStringLiteral("u2"), QStringLiteral("Sport")),
        channel(QStringLiteral("Adult news"), QStringLiteral("u3"), QStringLiteral("Adult")),
        channel(QStringLiteral("news 24"), QStringLiteral("u4"), std::nullopt),
        channel(QStringLiteral("Local news"), QStringLiteral("u5"), QString()),
        channel(QStringLiteral("Sky News"), QStringLiteral("u6"), QStringLiteral("News")),
        channel(QStringLiteral("Weather"), QStringLiteral("u7"), QStringLiteral("News")),
        channel(QStringLiteral("Élan NEWS"), QStringLiteral("u8"), QStringLiteral("Sport")),
    };
}

} // namespace

TEST_F(Search, RangeAndScanGiveTheSameRankedAnswers)
{
    write(CatalogueKindDb::channels, newsChannels());
    const DbListPtr<Channel> list = listOf<Channel>(CatalogueKindDb::channels);
    auto usage = std::make_shared<const UsageMap>(UsageMap{{QStringLiteral("u1"), UsageEntry(5, clock.nowMicros())},
                                                           {QStringLiteral("u8"), UsageEntry(0, clock.nowMicros())}});
    struct Case {
        const char *query;
        QStringList expected;
    };
    // Visible categories in display order, then rows without a category (null or empty);
    // within one, usage first, then the name, then pos; the hidden category never.
    const Case cases[] = {
        {"news", {"u2", "u8", "u1", "u0", "u6", "u5", "u4"}},
        {"sky news", {"u1", "u6"}},
        {"élan", {"u8"}},
        {"ws 2", {"u4"}},
        {"weather report", {}},
    };
    for (const Case &c : cases) {
        const QString query = QString::fromUtf8(c.query);
        EXPECT_TRUE(searchQuery(*list, query, kOrder, usage).usesRange) << c.query;
        EXPECT_EQ(keysOf(search(list, query, kOrder, usage)), c.expected) << c.query;
    }
    // Without the generation's range (before the start-up repair) the scan answers the same.
    db().exec(QStringLiteral("DELETE FROM fts_ranges"));
    for (const Case &c : cases) {
        const QString query = QString::fromUtf8(c.query);
        EXPECT_FALSE(searchQuery(*list, query, kOrder, usage).usesRange) << c.query;
        EXPECT_EQ(keysOf(search(list, query, kOrder, usage)), c.expected) << c.query;
    }
}

TEST_F(Search, ShortQueriesAndWildcardsScanAndMatchLiterally)
{
    write(CatalogueKindDb::channels,
          std::vector<ChannelPtr>{
              channel(QStringLiteral("50% off"), QStringLiteral("p"), std::nullopt),
              channel(QStringLiteral("500 off"), QStringLiteral("q"), std::nullopt),
              channel(QStringLiteral("a_b"), QStringLiteral("r"), std::nullopt),
              channel(QStringLiteral("axb"), QStringLiteral("s"), std::nullopt),
              channel(QStringLiteral("c\\d"), QStringLiteral("t"), std::nullopt),
              channel(QStringLiteral("cxd"), QStringLiteral("u"), std::nullopt),
          });
    const DbListPtr<Channel> list = listOf<Channel>(CatalogueKindDb::channels);
    struct Case {
        QString query;
        QStringList expected;
        bool range;
    };
    const Case cases[] = {
        {QStringLiteral("50%"), {"p"}, false},
        {QStringLiteral("0%"), {"p"}, false},
        {QStringLiteral("a_b"), {"r"}, false},
        {QStringLiteral("_"), {"r"}, false},
        {QStringLiteral("c\\d"), {"t"}, false},
        {QStringLiteral("of"), {"p", "q"}, false},
        {QStringLiteral("off"), {"p", "q"}, true},
    };
    for (const Case &c : cases) {
        const CatalogueSearchQuery q = searchQuery(*list, c.query, {}, nullptr);
        EXPECT_EQ(q.usesRange, c.range) << c.query.toStdString();
        EXPECT_TRUE(q.ranking->usage.isEmpty());
        EXPECT_EQ(keysOf(search(list, c.query, {})), c.expected) << c.query.toStdString();
    }
}

// A pasted query of 100,000 characters, far past what SQLite's LIKE takes, searches its first
// part: the long name that holds that part is found, the short one that holds only its first
// words is not.
TEST_F(Search, ALongPasteSearchesItsFirstPart)
{
    QString longName = QStringLiteral("Evening News");
    while (longName.size() < 2 * kMaxSearchQueryLength)
        longName += QStringLiteral(" and weather");
    write(CatalogueKindDb::channels,
          std::vector<ChannelPtr>{channel(longName, QStringLiteral("long"), std::nullopt),
                                  channel(QStringLiteral("Evening News"), QStringLiteral("short"), std::nullopt)});
    const DbListPtr<Channel> list = listOf<Channel>(CatalogueKindDb::channels);
    QString paste;
    while (paste.size() < 100'000)
        paste += longName.toLower() + QLatin1Char(' ');
    EXPECT_EQ(keysOf(search(list, paste, {})), QStringList{QStringLiteral("long")});
    db().exec(QStringLiteral("DELETE FROM fts_ranges"));
    EXPECT_EQ(keysOf(search(list, paste, {})), QStringList{QStringLiteral("long")});
}

TEST_F(Search, AHundredMatchesFitAndTheHundredAndFirstSetsMore)
{
    for (const auto &[playlist, n] : {std::pair{"p100", 100}, std::pair{"p101", 101}}) {
        std::vector<ChannelPtr> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back(channel(QStringLiteral("Match %1").arg(i, 3, 10, QLatin1Char('0')), QString::number(i),
                                   QStringLiteral("A")));
        write(CatalogueKindDb::channels, rows, QLatin1String(playlist));
    }
    const SearchPage<Channel> hundred =
        search(listOf<Channel>(CatalogueKindDb::channels, QStringLiteral("p100")), QStringLiteral("match"), {"A"});
    EXPECT_EQ(hundred.items.size(), 100u);
    EXPECT_FALSE(hundred.hasMore);
    const SearchPage<Channel> more =
        search(listOf<Channel>(CatalogueKindDb::channels, QStringLiteral("p101")), QStringLiteral("match"), {"A"});
    ASSERT_EQ(more.items.size(), 100u);
    EXPECT_TRUE(more.hasMore);
    EXPECT_EQ(more.items.front()->url(), QStringLiteral("0"));
    EXPECT_EQ(more.items.back()->url(), QStringLiteral("99"));
}

TEST_F(Search, FilmsTieByNewestThenNameThenPositionAfterDecayedUsage)
{
    const QStringList action{QStringLiteral("Action")};
    write(CatalogueKindDb::movies, std::vector<FilmPtr>{
                                       film("f1", "Alpha", 2000, QStringLiteral("Action"), QString()),
                                       film("f2", "Alpha", 2000, QStringLiteral("Action"), QString()),
                                       film("f3", "Alpha", 3000, QStringLiteral("Action"), QString()),
                                       film("f4", "Alpha", std::nullopt, QStringLiteral("Action"), QString()),
                                       film("f5", "Alpha Beta", 2000, QStringLiteral("Action"), QString()),
                                       film("f6", "Alpha", 9000, QStringLiteral("Drama"), QString()),
                                   });
    const DbListPtr<Film> list = listOf<Film>(CatalogueKindDb::movies);
    EXPECT_EQ(keysOf(search(list, QStringLiteral("alpha"), action)), (QStringList{"f3", "f1", "f2", "f5", "f4"}));

    // Used 60 days ago with score 1: still 0.25, so f4 comes first; a score decayed from a use
    // in the future stays whole.
    const qint64 day = 86'400'000'000;
    auto usage = std::make_shared<const UsageMap>(
        UsageMap{{QStringLiteral("f4"), UsageEntry(1, clock.nowMicros() - 60 * day)},
                 {QStringLiteral("f2"), UsageEntry(0.2, clock.nowMicros() + day)}});
    const CatalogueSearchQuery q = searchQuery(*list, QStringLiteral("alpha"), action, usage);
    EXPECT_DOUBLE_EQ(q.ranking->usage.value(QStringLiteral("f4")), 0.25);
    EXPECT_DOUBLE_EQ(q.ranking->usage.value(QStringLiteral("f2")), 0.2);
    EXPECT_EQ(q.ranking->categoryCount, 1);
    EXPECT_EQ(keysOf(search(list, QStringLiteral("alpha"), action, usage)), (QStringList{"f4", "f2", "f3", "f1", "f5"}));
}

namespace {

// Keys of the single ranked statement run as it is: what every cheaper path must answer.
template <typename T>
std::pair<QStringList, bool> statementAnswer(const DbListPtr<T> &list, const QString &query, const QStringList &order,
                                             const UsageMapPtr &usage)
{
    const CatalogueSearchQuery q = searchQuery(*list, query, order, usage);
    const CatalogueRows rows = runTask(runCatalogueRead(q.sql, q.params, q.ranking));
    QStringList keys;
    for (size_t i = 0; i < std::min(rows.size(), size_t(kSearchPageSize)); ++i)
        keys << tableSpecOf<T>().keyOf(*tableSpecOf<T>().fromRow(rows[i]));
    return {keys, rows.size() > size_t(kSearchPageSize)};
}

struct WindowLimitGuard {
    ~WindowLimitGuard()
    {
        setSearchWindowCandidateLimit(kSearchWindowCandidateLimit);
        setSearchBlockNameLimit(kSearchBlockNames);
    }
};

// The name blocks of every generation rebuilt with at most `names` names each, or dropped.
void rebuildSearchBlocks(std::optional<int> names)
{
    DbConnection &db = *catalogueStore().uiConnection();
    const std::vector<DbRow> stored = db.query(QStringLiteral("SELECT playlist, kind, gen FROM catalogues"));
    db.exec(QStringLiteral("DELETE FROM search_blocks"));
    if (!names)
        return;
    setSearchBlockNameLimit(*names);
    for (const DbRow &row : stored)
        buildSearchBlocks(db, catalogueKindDbFromName(row.text(QStringLiteral("kind"))), row.text(QStringLiteral("playlist")),
                          row.integer(QStringLiteral("gen")));
}

} // namespace

// A catalogue where the page is decided in many places: names that repeat, a first category of
// more than a page of matches, categories of every rank, hidden ones, rows without a category (null and ''), keys used twice, scores that lift a
// row of a late category, and a category filter. Both candidate paths (the window's candidates
// and the walk through the categories, forced by a limit of one candidate, which reads the name
// blocks, blocks of a few names, or the rows when the generation has no blocks) must give the
// rows and the hasMore of the one statement.
TEST_F(Search, CandidatePathsAnswerAsTheSingleStatement)
{
    WindowLimitGuard guard;
    const QStringList words{"Sport", "News", "Kids", "Docs", "Max"};
    const QStringList categories{"A", "B", "C", "D", "E", "F", "G", "Hidden"};
    std::vector<ChannelPtr> channels;
    std::vector<FilmPtr> films;
    for (int i = 0; i < 700; ++i) {
        const std::optional<QString> category =
            i % 23 == 0 ? std::nullopt
                        : std::optional<QString>(i % 29 == 0  ? QString()
                                                 : i % 3 == 0 ? QStringLiteral("D")
                                                              : categories[(i * 7 + i / 50) % categories.size()]);
        const QString name = QStringLiteral("%1 %2 %3").arg(words[i % words.size()]).arg(i % 37).arg(i % 3 ? "HD" : "FHD");
        // Every 50th key repeats an earlier one.
        const QString key = QStringLiteral("k%1").arg(i % 50 == 49 ? i - 25 : i);
        channels.push_back(channel(name, key, category));
        films.push_back(film(key, name, i % 11 == 0 ? std::nullopt : std::optional<qint64>(1000 + i % 17), category,
                             QString()));
    }
    // More than a page of rows without a category, null and '' taking turns in name order.
    for (int j = 0; j < 300; ++j) {
        const std::optional<QString> none = j % 2 ? std::nullopt : std::optional<QString>(QString());
        const QString name = QStringLiteral("Orphan %1").arg(j, 3, 10, QLatin1Char('0'));
        channels.push_back(channel(name, QStringLiteral("o%1").arg(j), none));
        films.push_back(film(QStringLiteral("o%1").arg(j), name, 1003, none, QString()));
    }
    // A name that spans two lines.
    channels.push_back(channel(QStringLiteral("News\n1 HD"), QStringLiteral("k-nl"), QStringLiteral("B")));
    films.push_back(film(QStringLiteral("k-nl"), QStringLiteral("News\n1 HD"), 1005, QStringLiteral("B"), QString()));
    write(CatalogueKindDb::channels, channels);
    write(CatalogueKindDb::movies, films);
    auto usage = std::make_shared<UsageMap>();
    // Some lift rows of the first category past more than a page of its rows.
    for (int i : {3, 24, 140, 333, 450, 452, 499, 600, 640, 699})
        usage->emplace(QStringLiteral("k%1").arg(i), UsageEntry(i % 4, clock.nowMicros() - qint64(i) * 3'600'000'000));
    // A negative score puts early names of the first category behind the rest of it.
    for (int i : {33, 48, 63, 78, 93})
        usage->emplace(QStringLiteral("k%1").arg(i), UsageEntry(-2, clock.nowMicros()));
    usage->emplace(QStringLiteral("k7"), UsageEntry(0, clock.nowMicros()));
    const QStringList order{"D", "", "B", "G", "A", "C", "F", "E", "B"};

    const DbListPtr<Channel> all = listOf<Channel>(CatalogueKindDb::channels);
    const DbListPtr<Channel> filtered = openDbList(
        channelTableSpec(), CatalogueFilter{QStringLiteral("p1"), all->filter().gen, std::nullopt, QStringList{"C", "G"}});
    const DbListPtr<Film> movies = listOf<Film>(CatalogueKindDb::movies);
    const QStringList queries{"hd",    "fhd", "sport", "news 1",     "kids 3",  "s",
                              "1",     "x%",  "max 36 fhd", "nothing", "ws\n1", "s\r1", "orphan", "an 1"};
    for (const auto &[limit, blockNames] : std::vector<std::pair<int, std::optional<int>>>{
             {kSearchWindowCandidateLimit, kSearchBlockNames},
             {1, kSearchBlockNames},
             {1, 7},
             {1, 1},
             {1, std::nullopt}}) {
        setSearchWindowCandidateLimit(limit);
        rebuildSearchBlocks(blockNames);
        for (const QString &query : queries) {
            for (const UsageMapPtr &used : {UsageMapPtr(), UsageMapPtr(usage)}) {
                const std::string where = query.toStdString() + " limit " + std::to_string(limit) + " blocks of " +
                                          (blockNames ? std::to_string(*blockNames) : "none") +
                                          (used ? " with usage" : "");
                for (const DbListPtr<Channel> &list : {all, filtered}) {
                    const SearchPage<Channel> page = search(list, query, order, used);
                    EXPECT_EQ(std::pair(keysOf(page), page.hasMore), statementAnswer(list, query, order, used)) << where;
                }
                const SearchPage<Film> page = search(movies, query, order, used);
                EXPECT_EQ(std::pair(keysOf(page), page.hasMore), statementAnswer(movies, query, order, used)) << where;
            }
        }
    }
}

namespace {

// Never ends by itself: a read that keeps the reader busy until it is stopped.
const QString kEndlessRead = QStringLiteral(
    "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) AS n FROM r");

} // namespace

// A catalogue file made again (found damaged) numbers its generations and rows from 1 again: a
// search in it never goes by what it read of the file before, even where the new generation's
// name blocks look the same.
TEST_F(Search, AFileMadeAgainIsSearchedForWhatItHolds)
{
    write(CatalogueKindDb::channels, newsChannels());
    ASSERT_EQ(keysOf(search(listOf<Channel>(CatalogueKindDb::channels), QStringLiteral("ne"), kOrder)),
              (QStringList{"u2", "u8", "u0", "u1", "u6", "u5", "u4"}));

    stopCatalogueReader();
    openCatalogueDatabase(path(QStringLiteral("catalogue-made-again")));
    ASSERT_NE(catalogueStore().uiConnection(), nullptr);
    // The same rows, the hidden "Adult" renamed "Zebra": blocks of the same count and rows, the
    // third of which now holds "News" where it held the hidden category.
    std::vector<ChannelPtr> renamed;
    for (const ChannelPtr &c : newsChannels()) {
        const bool adult = c->category() == QStringLiteral("Adult");
        renamed.push_back(channel(c->name(), c->url(), adult ? std::optional<QString>(QStringLiteral("Zebra")) : c->category()));
    }
    ASSERT_EQ(write(CatalogueKindDb::channels, renamed), 1);
    EXPECT_EQ(keysOf(search(listOf<Channel>(CatalogueKindDb::channels), QStringLiteral("ne"), kOrder)),
              (QStringList{"u2", "u8", "u0", "u1", "u6", "u5", "u4"}));
}

// The reader stopped (the app sent to the background, memory pressure) before a search, or
// while one of its reads waits for it: those reads run on the UI connection and the search
// answers what it answers with the reader running. Two characters search the name blocks:
// first those of the visible categories, then those of the rows without one.
TEST_F(Search, AStoppedReaderGivesTheSameRows)
{
    write(CatalogueKindDb::channels, newsChannels());
    const DbListPtr<Channel> list = listOf<Channel>(CatalogueKindDb::channels);
    const QStringList expected{"u2", "u8", "u0", "u1", "u6", "u5", "u4"};
    ASSERT_EQ(keysOf(search(list, QStringLiteral("ne"), kOrder)), expected);

    // The read of the search that waits when the reader stops (0: the visible categories'
    // blocks, 1: those of the rows without one); none: stopped before the search starts.
    for (const std::optional<qint64> waiting : {std::optional<qint64>(), std::optional<qint64>(0), std::optional<qint64>(1)}) {
        SCOPED_TRACE(waiting ? std::to_string(*waiting) : "stopped before");
        runTask(runCatalogueRead(QStringLiteral("SELECT 1 AS one"), {}));
        CatalogueReader *reader = currentCatalogueReader();
        ASSERT_NE(reader, nullptr);
        const qint64 first = reader->nextId();
        // The reader serves one read at a time: the waiting read queues behind an endless one.
        std::optional<QFuture<CatalogueRows>> blocker;
        if (!waiting)
            stopCatalogueReader();
        else if (*waiting == 0)
            blocker = reader->query(kEndlessRead, {});
        QCoro::Task<SearchPage<Channel>> searching = searchDbCatalogue(list, QStringLiteral("ne"), kOrder, nullptr);
        if (waiting) {
            // The search's first read is on its way already.
            if (*waiting == 1)
                blocker = reader->query(kEndlessRead, {});
            ASSERT_TRUE(pumpUntil([&] { return reader->nextId() == first + *waiting + 2; }));
            ASSERT_EQ(reader->pendingCount(), 2);
            stopCatalogueReader();
        }
        EXPECT_EQ(keysOf(runTask(std::move(searching))), expected);
    }
}

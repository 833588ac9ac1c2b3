#include "catalogue/reader.h"
#include "catalogue/search.h"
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

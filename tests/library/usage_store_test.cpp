/*
 * Checks the usage scores kept for catalogue items and categories, from the decay formula to the
 * JSON text in the preferences. A raise reads the stored map, decays the old score to the present,
 * adds a weight and writes the map back; reads give out shared maps that do not change afterwards.
 * Item maps are also pruned on a raise, category maps are not. The fixture's clock is moved by
 * hand, so the expected decay can be computed exactly.
 */
#include "catalogue/records.h"
#include "library/usage_store.h"
#include "library_fixture.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::kDayMicros;

namespace {

class UsageStoreTest : public telvora::test::LibraryTest {};

// Builds one stored entry: "s" is the score and "t" the time of last use in milliseconds, whereas
// UsageEntry counts in microseconds.
QString entryJson(double score, qint64 millis)
{
    return QStringLiteral("{\"s\":%1,\"t\":%2}").arg(score).arg(millis);
}

} // namespace

// The score is multiplied by one half for each 30 days elapsed, so 8 becomes 4, 2 and 1 after 30,
// 60 and 90 days. A last use 5 days ahead of the clock would give about 8.98 by the same formula;
// it counts as no time elapsed, and 8 stays.
TEST(UsageEntryDecay, HalvesEveryThirtyDaysAndNeverGrowsFromTheFuture)
{
    const qint64 used = 1'700'000'000'000'000;
    const UsageEntry entry(8.0, used);
    const std::pair<qint64, double> cases[] = {
        {used, 8.0},
        {used + 30 * kDayMicros, 4.0},
        {used + 60 * kDayMicros, 2.0},
        {used + 90 * kDayMicros, 1.0},
        {used - 5 * kDayMicros, 8.0}, // the clock was set back
    };
    for (const auto &[now, expected] : cases)
        EXPECT_DOUBLE_EQ(entry.decayedScore(now), expected) << now - used;
}

TEST_F(UsageStoreTest, CategoryRaiseAddsTheWeightToTheDecayedScore)
{
    const QString key = UsageStore::categoryUsageKey(CatalogueKind::live, QStringLiteral("p1"));
    ASSERT_TRUE(UsageStore::bumpCategory(CatalogueKind::live, QStringLiteral("p1"), QStringLiteral("Sport"), 2.0));
    const QJsonObject first = storedObject(key).value(QStringLiteral("Sport")).toObject();
    EXPECT_EQ(first.value(QStringLiteral("s")).toDouble(), 2.0);
    EXPECT_EQ(first.value(QStringLiteral("t")).toInteger(), floorMicrosToMillis(clock.nowMicros()));

    // One half-life takes the stored 2.0 down to 1.0, and the second raise of 2.0 makes it 3.0.
    // Adding without decay would give 4.0.
    clock.advanceMicros(kUsageHalfLifeMicros);
    UsageStore::bumpCategory(CatalogueKind::live, QStringLiteral("p1"), QStringLiteral("Sport"), 2.0);
    const UsageMapPtr map = UsageStore::liveCategoryUsage(QStringLiteral("p1"));
    ASSERT_EQ(map->size(), 1u);
    EXPECT_DOUBLE_EQ(map->at(QStringLiteral("Sport")).score(), 3.0);
    EXPECT_EQ(map->at(QStringLiteral("Sport")).lastUsed(), clock.nowMicros());
}

// After 129 days the old score is 0.5 to the power 4.3, about 0.0508, and is kept; after 130 days
// it is about 0.0496 and goes.
TEST_F(UsageStoreTest, ItemRaisePrunesFadedEntries)
{
    // Score 1 falls below 0.05 after about 129.7 days; it goes at the next raise of any item.
    const std::pair<int, bool> cases[] = {{129, true}, {130, false}};
    for (const auto &[days, kept] : cases) {
        // The cases share one fixture, so the entries of the previous round have to be removed
        // first. The clock just runs on, since only the days between the two raises count.
        prefs.clear();
        UsageStore::bumpItem(CatalogueKind::movies, QStringLiteral("p1"), QStringLiteral("old"));
        clock.advanceMicros(days * kDayMicros);
        UsageStore::bumpItem(CatalogueKind::movies, QStringLiteral("p1"), QStringLiteral("new"));
        const QJsonObject stored = storedObject(UsageStore::itemUsageKey(CatalogueKind::movies, QStringLiteral("p1")));
        EXPECT_EQ(stored.contains(QStringLiteral("old")), kept) << days;
        EXPECT_TRUE(stored.contains(QStringLiteral("new")));
    }
}

TEST_F(UsageStoreTest, ItemMapsKeepTheThousandHighest)
{
    const qint64 nowMillis = floorMicrosToMillis(clock.nowMicros());
    // A score of 0.06 lies above the fading limit of 0.05, so only the cap on the number of
    // entries can remove this one. The others run from 3.0 for "e1" to 1001.0 for "e999".
    QStringList members{QStringLiteral("\"lowest\":") + entryJson(0.06, nowMillis)};
    for (int i = 1; i < 1000; ++i)
        members.append(QStringLiteral("\"e%1\":").arg(i) + entryJson(2.0 + i, nowMillis));
    const QString key = UsageStore::itemUsageKey(CatalogueKind::live, QStringLiteral("p1"));
    prefs.setString(key, QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}'));
    // The map must be exactly full before the raise, or the new entry would not force another one
    // out.
    ASSERT_EQ(UsageStore::readUsageMap(key)->size(), 1000u);

    // The new item makes 1001 entries, and the lowest score is dropped rather than the oldest or
    // the newest entry. "e1", the next lowest of the prepared ones, has to survive.
    ASSERT_TRUE(recordChannelItemUse(QStringLiteral("p1"), QStringLiteral("http://x/new")));
    const UsageMapPtr map = UsageStore::liveItemUsage(QStringLiteral("p1"));
    EXPECT_EQ(map->size(), 1000u);
    EXPECT_TRUE(map->contains(QStringLiteral("http://x/new")));
    EXPECT_FALSE(map->contains(QStringLiteral("lowest")));
    EXPECT_TRUE(map->contains(QStringLiteral("e1")));
}

TEST_F(UsageStoreTest, CategoryMapsAreNeverPruned)
{
    UsageStore::bumpCategory(CatalogueKind::series, QStringLiteral("p1"), QStringLiteral("Old"), 1.0);
    // After 400 days the score of "Old" is about 0.0001, far below the limit at which an item
    // would be dropped.
    clock.advanceMicros(400 * kDayMicros);
    UsageStore::bumpCategory(CatalogueKind::series, QStringLiteral("p1"), QStringLiteral("New"), 1.0);
    EXPECT_TRUE(UsageStore::readUsageMap(UsageStore::categoryUsageKey(CatalogueKind::series, QStringLiteral("p1")))
                    ->contains(QStringLiteral("Old")));
}

// Parsing is all or nothing: in the third case "a" is well formed, yet the text time of "b" gives
// size 0 and not 1. Numbers are not converted from text, and a time must be whole and in range. An
// empty object gives the same size 0 without being damaged.
TEST(UsageStoreParse, OneBadMemberEmptiesTheWholeMap)
{
    struct Case {
        const char *text;
        size_t size;
    };
    const Case cases[] = {
        {R"({"a":{"s":2,"t":1700000000000},"b":{"s":0.5,"t":-8640000000000000}})", 2},
        {R"({})", 0},
        {R"({"a":{"s":2,"t":1700000000000},"b":{"s":1,"t":"1700000000000"}})", 0}, // "t" as text
        {R"({"a":{"s":"2","t":1700000000000}})", 0},                                // "s" as text
        {R"({"a":{"s":2,"t":1700000000000.5}})", 0},                                // "t" not whole
        {R"({"a":{"s":2,"t":8640000000000001}})", 0},                               // "t" out of range
        {R"({"a":{"s":2}})", 0},
        {R"({"a":[2,1700000000000]})", 0},
        {R"([{"s":2,"t":1}])", 0},
        {R"({"a":{"s":2,"t":1)", 0}, // invalid JSON
        {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UsageStore::parseUsageMap(QString::fromUtf8(c.text)).size(), c.size) << c.text;

    // Milliseconds become microseconds by a factor of 1000, so the final 123 turns into 123000.
    const UsageMap map = UsageStore::parseUsageMap(QStringLiteral(R"({"a":{"s":2.5,"t":1700000000123}})"));
    EXPECT_EQ(map.at(QStringLiteral("a")), UsageEntry(2.5, 1'700'000'000'123'000));
}

TEST_F(UsageStoreTest, ADamagedMapIsReplacedByTheNextRaise)
{
    const QString key = UsageStore::itemUsageKey(CatalogueKind::live, QStringLiteral("p1"));
    prefs.setString(key, QStringLiteral(R"({"a":{"s":9,"t":1700000000000},"b":{"s":9,"t":"x"}})"));
    EXPECT_TRUE(UsageStore::liveItemUsage(QStringLiteral("p1"))->empty());
    // The raise starts from the empty map that the damaged text was read as, so the well-formed
    // "a" is lost as well and only "c" is written.
    recordChannelItemUse(QStringLiteral("p1"), QStringLiteral("c"));
    EXPECT_EQ(storedObject(key).keys(), QStringList{QStringLiteral("c")});
}

TEST_F(UsageStoreTest, ReadsShareOneMapWhileTheTextIsUnchanged)
{
    const QString key = UsageStore::categoryUsageKey(CatalogueKind::live, QStringLiteral("p1"));
    const UsageMapPtr absent = UsageStore::readUsageMap(key);
    EXPECT_TRUE(absent->empty());

    UsageStore::bumpCategory(CatalogueKind::live, QStringLiteral("p1"), QStringLiteral("News"), 1.0);
    const UsageMapPtr first = UsageStore::readUsageMap(key);
    // These comparisons are of pointers, so equal contents in a separate map would not pass.
    EXPECT_EQ(UsageStore::liveCategoryUsage(QStringLiteral("p1")), first);
    // The same text written again is still the same map.
    prefs.setString(key, QString(*prefs.getString(key)));
    EXPECT_EQ(UsageStore::readUsageMap(key), first);

    clock.advanceSeconds(1);
    // This raise changes the stored text, so the next read gives a new map while the holder of the
    // first one still sees score 1.0.
    UsageStore::bumpCategory(CatalogueKind::live, QStringLiteral("p1"), QStringLiteral("News"), 1.0);
    const UsageMapPtr second = UsageStore::readUsageMap(key);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->at(QStringLiteral("News")).score(), 1.0) << "a read map never changes";
}

// Films and series take their key from the active playlists, and none is active here. Channel
// calls are given the playlist directly, so there a missing playlist, a missing category and an
// empty category are each tried.
TEST_F(UsageStoreTest, NothingIsRecordedWithoutAKeyOrACategory)
{
    EXPECT_FALSE(recordFilmItemUse(QStringLiteral("7")));
    EXPECT_FALSE(recordFilmCategoryUse(QStringLiteral("Action")));
    EXPECT_FALSE(recordSeriesItemUse(QStringLiteral("7")));
    EXPECT_FALSE(recordSeriesCategoryUse(QStringLiteral("Drama")));
    EXPECT_FALSE(recordChannelItemUse(std::nullopt, QStringLiteral("http://x/1")));
    EXPECT_FALSE(recordChannelCategoryUse(std::nullopt, QStringLiteral("News")));
    EXPECT_FALSE(recordChannelCategoryUse(QStringLiteral("p1"), std::nullopt));
    EXPECT_FALSE(recordChannelCategoryUse(QStringLiteral("p1"), QString()));
    EXPECT_TRUE(UsageStore::filmItemUsage()->empty());
    EXPECT_TRUE(UsageStore::seriesCategoryUsage()->empty());
    EXPECT_TRUE(UsageStore::liveItemUsage(std::nullopt)->empty());
    // The return values alone would not show a stray write, so the preference keys are searched
    // too.
    for (const QString &key : prefs.keys())
        EXPECT_FALSE(key.contains(QStringLiteral("usage"))) << key.toStdString();
}

TEST_F(UsageStoreTest, FilmsAndSeriesRecordUnderTheActiveKey)
{
    activate({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(recordFilmItemUse(QStringLiteral("a~7")));
    EXPECT_TRUE(recordFilmCategoryUse(QStringLiteral("Action"), 2.0));
    EXPECT_TRUE(prefs.containsKey(QStringLiteral("item_usage_movies_mix")));
    EXPECT_DOUBLE_EQ(UsageStore::filmCategoryUsage()->at(QStringLiteral("Action")).score(), 2.0);

    // The active key changes from "mix" to "a", so the film use recorded before is out of view.
    PlaylistRegistry::saveActiveIds({QStringLiteral("a")});
    EXPECT_TRUE(UsageStore::filmItemUsage()->empty());
    const Series series(QStringLiteral("42"), QStringLiteral("Show"), std::nullopt, QStringLiteral("Drama"));
    // One call raises both maps, the item by 1.0 and its category by 2.0.
    recordSeriesUsage(series);
    EXPECT_DOUBLE_EQ(UsageStore::seriesItemUsage()->at(QStringLiteral("42")).score(), 1.0);
    EXPECT_DOUBLE_EQ(UsageStore::seriesCategoryUsage()->at(QStringLiteral("Drama")).score(), 2.0);
    EXPECT_TRUE(prefs.containsKey(QStringLiteral("category_usage_series_a")));
}

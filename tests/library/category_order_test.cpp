/*
 * Checks how category names are put in order and how a user's own order is kept. A name is folded
 * and read for its language and year, these join the usage score in a rank, and pinned names go
 * ahead of the ranked rest. Compaction is the reverse step: it stores just the prefix that the
 * automatic order would not give, and a round trip over random data ties the two together. Further
 * tests cover the stored orders with their one-time trimming of old ones, and a memo of limited
 * size.
 */
#include "library/bounded_memo.h"
#include "library/category_order.h"
#include "library_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace telvora;
using telvora::test::kDayMicros;

namespace {

// Tests that need the fixture's clock, preferences or active playlists use this class; the pure
// functions are tested with plain TEST.
class CategoryOrderTest : public telvora::test::LibraryTest {};

// Empty parts are kept, so an empty text would give a list of one empty name. The tests pass {}
// when they mean no names.
QStringList split(const char *text, char separator = '|')
{
    return QString::fromUtf8(text).split(QLatin1Char(separator));
}

// Both ends are included. The names ascend as text just while the numbers have the same count of
// digits, since "A10" sorts before "A9".
QStringList sequence(const char *prefix, int from, int to)
{
    QStringList names;
    for (int i = from; i <= to; ++i)
        names.append(QString::fromUtf8(prefix) + QString::number(i));
    return names;
}

} // namespace

TEST(CategoryLanguageOf, TokenTablesAndFolding)
{
    using L = CategoryLanguage;
    // Matching is by whole token after folding, so "Français" and "FRANÇAIS" give the same answer,
    // while "AFR" is not taken for "FR".
    const std::pair<const char *, L> cases[] = {
        {"FR| SPORT", L::french},
        {"SPORT FR", L::other}, // FR counts only as the first token
        {"SPORTS FRANCE", L::french},
        {"Français", L::french},
        {"FRANÇAIS", L::french},
        {"fr: cinéma", L::french},
        {"Chaînes francophones", L::french},
        {"UK: News", L::english},
        {"US | ENTERTAINMENT", L::english},
        {"Films anglais", L::english},
        {"AFR Films", L::african},
        {"AFRIQUE", L::african},
        {"Séries africaines", L::african},
        {"NL Movies", L::other},
        {"US FRANCE", L::english}, // the first matching token decides
        {"VOD FRANCE", L::french},
        {"FRANCE24", L::other}, // tokens are whole runs of letters and digits
        {"ENGLAND", L::other},
        {"🎬 FR Cinéma", L::french},
        {"", L::other},
    };
    for (const auto &[name, language] : cases)
        EXPECT_EQ(categoryLanguageOf(QString::fromUtf8(name)), language) << name;
}

TEST(FoldForMatching, UpperCasesAndFoldsOnlyTheFrenchAccents)
{
    // Upper-casing can lengthen a text: "straße" has six letters and "STRASSE" seven, so positions
    // in the folded text need not fit the original.
    const std::pair<const char *, const char *> cases[] = {
        {"ÉMISSIONS", "EMISSIONS"},
        {"àâä ç éèêë îï ôö ùûü", "AAA C EEEE II OO UUU"},
        {"Ñandú", "ÑANDÚ"}, // not in the folded set
        {"straße", "STRASSE"},
        {"plain ascii 42", "PLAIN ASCII 42"},
        {"🎬 été", "🎬 ETE"},
    };
    for (const auto &[text, folded] : cases)
        EXPECT_EQ(foldForMatching(QString::fromUtf8(text)), QString::fromUtf8(folded)) << text;
}

TEST(YearInCategoryName, LargestStandaloneYear)
{
    // A year is a run of exactly four ASCII digits. Letters may touch it, as in S2019E01, but a
    // fifth digit rules it out. 1899 and 2100 are out of range, and of two years the larger wins
    // wherever it stands.
    const std::pair<const char *, std::optional<int>> cases[] = {
        {"Films 2023", 2023},       {"Best of 1990-2024", 2024}, {"12024 Hits", std::nullopt},
        {"Top 20245", std::nullopt}, {"1899", std::nullopt},     {"Année 2100", std::nullopt},
        {"S2019E01", 2019},          {"2001 1999", 2001},        {"２０２３", std::nullopt},
        {"No year", std::nullopt},
    };
    for (const auto &[name, year] : cases)
        EXPECT_EQ(yearInCategoryName(QString::fromUtf8(name)), year) << name;
}

TEST_F(CategoryOrderTest, AutomaticOrderByLanguageUsageYearAndName)
{
    const qint64 now = clock.nowMicros();
    // The score of 8 halves twice in 60 days, 8 to 4 to 2, which puts UK Old between UK Future at
    // 2.5 and UK Alpha at 1.
    const UsageMap usage = {
        {QStringLiteral("NL Movies"), UsageEntry(50.0, now)},
        {QStringLiteral("UK Alpha"), UsageEntry(1.0, now)},
        {QStringLiteral("UK Beta"), UsageEntry(3.0, now)},
        {QStringLiteral("UK Old"), UsageEntry(8.0, now - 60 * kDayMicros)}, // decays to 2
        {QStringLiteral("UK Future"), UsageEntry(2.5, now + kDayMicros)},   // not decayed
    };
    const QStringList names = split("NL Movies|UK Alpha|UK Beta|UK Old|FR Films|UK Future|AFRIQUE|UK Alpha");
    // Language outweighs usage, so NL Movies comes last in spite of its 50. UK Alpha is given
    // twice and listed once.
    EXPECT_EQ(orderCategories(names, usage), split("FR Films|AFRIQUE|UK Beta|UK Future|UK Old|UK Alpha|NL Movies"));

    const QStringList films = split("Action|Films 2020|ABC|Films 2023|abc");
    // With years in play the newest comes first and names without a year follow. Without them 2020
    // precedes 2023, as plain text does.
    EXPECT_EQ(orderCategories(films, {}, {}, true), split("Films 2023|Films 2020|ABC|abc|Action"));
    EXPECT_EQ(orderCategories(films, {}, {}, false), split("ABC|abc|Action|Films 2020|Films 2023"));
}

TEST(CompareCategoryRank, DistinctNamesNeverTie)
{
    using L = CategoryLanguage;
    // The two names fold to the same text, so the exact spelling has to decide. A tie would leave
    // their order to chance or to the input.
    const CategoryRankEntry upper(QStringLiteral("ABC"), L::other, 0, std::nullopt);
    const CategoryRankEntry lower(QStringLiteral("abc"), L::other, 0, std::nullopt);
    EXPECT_LT(compareCategoryRank(upper, lower), 0);
    EXPECT_GT(compareCategoryRank(lower, upper), 0);
    EXPECT_EQ(compareCategoryRank(upper, upper), 0);
    const CategoryRankEntry withYear(QStringLiteral("zz 1990"), L::other, 0, 1990);
    EXPECT_LT(compareCategoryRank(withYear, upper), 0) << "a name without a year comes last";
    // French with no usage still ranks before English with some: the score counts just within one
    // language.
    const CategoryRankEntry used(QStringLiteral("zz"), L::english, 0.5, std::nullopt);
    const CategoryRankEntry french(QStringLiteral("zz"), L::french, 0, std::nullopt);
    EXPECT_LT(compareCategoryRank(french, used), 0);
}

TEST_F(CategoryOrderTest, PinnedNamesComeFirstOnceEachAndOnlyWhenPresent)
{
    const QStringList names = split("B|C|A|D|C");
    // C is pinned twice and taken once, and Gone is skipped because it is not among the names. B
    // and D follow in automatic order.
    EXPECT_EQ(orderCategories(names, {}, split("C|Gone|C|A")), split("C|A|B|D"));
    EXPECT_EQ(orderCategories(names, {}, split("Gone")), split("A|B|C|D"));
}

TEST(TrimLegacySortedTail, DropsAnAscendingTailOfEightOrMore)
{
    struct Case {
        QStringList order;
        QStringList trimmed;
    };
    // The tail is measured from the end back to the first step that does not ascend. For b, a, c1
    // to c8 it starts at a, since a < c1, so nine names go and b stays. With A4 doubled it starts
    // at the second A4 and has five names, too few to drop.
    const Case cases[] = {
        {QStringList{QStringLiteral("Zeta")} + sequence("A", 1, 9), {QStringLiteral("Zeta")}},
        {QStringList{QStringLiteral("Zeta")} + sequence("A", 1, 7), QStringList{QStringLiteral("Zeta")} + sequence("A", 1, 7)},
        {sequence("A", 1, 8), {}},
        {sequence("A", 1, 4) + QStringList{QStringLiteral("A4")} + sequence("A", 5, 8),
         sequence("A", 1, 4) + QStringList{QStringLiteral("A4")} + sequence("A", 5, 8)}, // not strictly ascending
        {sequence("A", 1, 3) + sequence("B", 1, 8), {}},                                // the whole list ascends
        {split("b|a") + sequence("c", 1, 8), split("b")},
        {{}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trimLegacySortedTail(c.order), c.trimmed) << c.order.join(' ').toStdString();
}

TEST_F(CategoryOrderTest, CompactionStoresOnlyWhatTheAutomaticOrderWouldNotGive)
{
    const QStringList names = split("FR Films|UK News|Sport|Kids");
    const QStringList automatic = orderCategories(names, {});
    EXPECT_TRUE(compactCategoryOrder(automatic, names, {}, false).isEmpty());
    // The automatic order ends in Sport. Moved to the front, Sport is the one name to store, since
    // the other three follow in their automatic order anyway.
    QStringList lastFirst = automatic;
    lastFirst.move(lastFirst.size() - 1, 0);
    EXPECT_EQ(compactCategoryOrder(lastFirst, names, {}, false), QStringList{automatic.last()});
    // A name that is not visible ends the tail.
    EXPECT_EQ(compactCategoryOrder(automatic + split("Gone"), names, {}, false), automatic + split("Gone"));
}

// Whatever the user arranges is reproduced from the stored prefix.
TEST_F(CategoryOrderTest, CompactedOrderRebuildsTheScreenOrder)
{
    const QStringList names = split("FR Films|FR Séries 2021|AFRIQUE|AFR Cinéma 2019|UK News|US Sport 2024|"
                                    "ENGLISH 1999|NL Movies|Kids|kids|Docs 2020|Docs 2023|Music|Zapping|"
                                    "Films anglais|VOD FRANCE 2022");
    // The fixed seed repeats the same rounds on each run with the same standard library, so a
    // reported round number can be reproduced.
    std::mt19937 random(20240901);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_real_distribution<double> score(0.0, 10.0);
    // Negative ages put the last use in the future, where a score is not decayed.
    std::uniform_int_distribution<int> ageDays(-10, 200);
    const qint64 now = clock.nowMicros();
    for (int round = 0; round < 300; ++round) {
        UsageMap usage;
        for (const QString &name : names) {
            if (percent(random) < 40) {
                // Equal scores now and then, so that ties fall through to the later keys.
                const double s = percent(random) < 20 ? 1.0 : score(random);
                usage.insert_or_assign(name, UsageEntry(s, now - ageDays(random) * kDayMicros));
            }
        }
        QStringList screen = names;
        std::shuffle(screen.begin(), screen.end(), random);
        // A plain shuffle seldom ends in a long automatic tail. These rounds start from an order
        // with up to four pins, so that compaction has something to drop.
        if (percent(random) < 30)
            screen = orderCategories(names, usage, screen.mid(0, percent(random) % 5), round % 2 == 1);
        const bool withYear = round % 2 == 1;
        const QStringList stored = compactCategoryOrder(screen, names, usage, withYear);
        // What is stored has to be a prefix of the screen order, and that prefix alone has to
        // bring back the whole screen.
        ASSERT_EQ(stored, screen.mid(0, stored.size()));
        ASSERT_EQ(orderCategories(names, usage, stored, withYear), screen) << "round " << round;
    }
}

TEST(BoundedMemo, StartsOverOnceFull)
{
    int computed = 0;
    BoundedMemo<int, int> memo([&computed](const int &x) {
        ++computed;
        return x * 2;
    });
    for (int i = 0; i < 4096; ++i)
        memo(i);
    EXPECT_EQ(memo.size(), 4096);
    EXPECT_EQ(memo(0), 0);
    EXPECT_EQ(computed, 4096) << "a held result is not computed again";
    // The 4097th key finds the memo full: the held results are dropped and this one is stored
    // alone, hence the size of 1.
    EXPECT_EQ(memo(5000), 10000);
    EXPECT_EQ(memo.size(), 1);
    // Computed a second time, as its result went with the others: 4096 + 1 + 1 = 4098.
    memo(1);
    EXPECT_EQ(computed, 4098);
}

TEST_F(CategoryOrderTest, StoredOrdersPerKindAndKey)
{
    EXPECT_TRUE(channelCategoryOrder(std::nullopt).isEmpty());
    // Film and series orders take their key from the active playlists. None is active yet, so
    // there is nowhere to store and the call reports failure.
    EXPECT_FALSE(storeFilmCategoryOrder(split("Action")));
    EXPECT_TRUE(filmCategoryOrder().isEmpty());

    ASSERT_TRUE(storeChannelCategoryOrder(QStringLiteral("p1"), split("News|Sport")));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("category_order_p1")), split("News|Sport"));
    EXPECT_EQ(channelCategoryOrder(QStringLiteral("p1")), split("News|Sport"));

    // Two active playlists share the key "mix", which ends the preference names below. Channel
    // orders use the key passed in instead.
    activate({QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_TRUE(storeFilmCategoryOrder(split("Action")));
    ASSERT_TRUE(storeSeriesCategoryOrder(split("Drama")));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("movie_category_order_mix")), split("Action"));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("series_category_order_mix")), split("Drama"));
    EXPECT_EQ(filmCategoryOrder(), split("Action"));
    EXPECT_EQ(seriesCategoryOrder(), split("Drama"));
}

TEST_F(CategoryOrderTest, OldOrdersLoseTheirSortedTailOnceAndNewPinsAreKept)
{
    // Written straight to the preferences, past the store functions, to stand for orders saved
    // before the trimming existed.
    prefs.setStringList(QStringLiteral("category_order_p1"), QStringList{QStringLiteral("Zeta")} + sequence("A", 1, 9));
    prefs.setStringList(QStringLiteral("movie_category_order_a"), sequence("A", 1, 8));
    prefs.setStringList(QStringLiteral("series_category_order_a"), QStringList{QStringLiteral("Zeta")} + sequence("A", 1, 7));
    activate({QStringLiteral("a")});

    EXPECT_EQ(channelCategoryOrder(QStringLiteral("p1")), QStringList{QStringLiteral("Zeta")});
    // The stored value itself is shortened, not just the answer to the read.
    EXPECT_EQ(prefs.getStringList(QStringLiteral("category_order_p1")), QStringList{QStringLiteral("Zeta")});
    EXPECT_TRUE(filmCategoryOrder().isEmpty());
    // Seven ascending names are one short of the limit, so Zeta and the seven stay.
    EXPECT_EQ(seriesCategoryOrder().size(), 8);

    // The user now pins eight categories in ascending order: they stay, read after read.
    const QStringList pins = sequence("Sport ", 1, 8);
    ASSERT_TRUE(storeChannelCategoryOrder(QStringLiteral("p1"), pins));
    EXPECT_EQ(channelCategoryOrder(QStringLiteral("p1")), pins);
    // Eight ascending pins look just like an old sorted tail, so a second trimming would wipe them
    // out. Calling the migration again must leave them alone.
    migrateLegacyCategoryOrders();
    EXPECT_EQ(channelCategoryOrder(QStringLiteral("p1")), pins);
}

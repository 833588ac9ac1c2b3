/*
 * Checks the recently opened and favourite lists, first as pure list operations and then as stored
 * preferences. Recents are ordered by last use and capped, while favourites form a set that keeps
 * the order of insertion. Channel lists have one preference key for all playlists; film and series
 * lists have a key that depends on which playlists are active.
 */
#include "library/recents_favorites.h"
#include "library_fixture.h"

#include <gtest/gtest.h>

using namespace telvora;

namespace {

class RecentsFavoritesTest : public telvora::test::LibraryTest {};

// Both ends are included, so numbered(1, 20) gives exactly the twenty ids of a full list.
QStringList numbered(int from, int to)
{
    QStringList ids;
    for (int i = from; i <= to; ++i)
        ids.append(QString::number(i));
    return ids;
}

QStringList split(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// An id already in the list moves instead of being added twice, so only a new id can push one out.
// Opening "21" on a full list drops "20", while opening "5" gives 5 1 2 3 4 6 and so on up to 20,
// with nothing lost.
TEST(Recents, MoveToFrontKeepsTwenty)
{
    struct Case {
        QStringList before;
        QString opened;
        QStringList after;
    };
    const QStringList full = numbered(1, 20);
    const Case cases[] = {
        {{}, QStringLiteral("a"), {QStringLiteral("a")}},
        {split("a b c"), QStringLiteral("c"), split("c a b")},
        {split("a b c"), QStringLiteral("a"), split("a b c")},
        {full, QStringLiteral("21"), QStringList{QStringLiteral("21")} + numbered(1, 19)},
        {full, QStringLiteral("20"), QStringList{QStringLiteral("20")} + numbered(1, 19)},
        {full, QStringLiteral("5"), split("5 1 2 3 4") + numbered(6, 20)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(movedToFrontOfRecents(c.before, c.opened), c.after) << c.before.join(' ').toStdString();
}

TEST(Favorites, SetKeepsInsertionOrder)
{
    struct Case {
        QStringList stored;
        QStringList toggles;
        QStringList after;
    };
    const Case cases[] = {
        {split("a b a c b"), {}, split("a b c")}, // stored duplicates read as a set
        {split("a b"), split("c"), split("a b c")},
        {split("a b c"), split("b"), split("a c")},
        {split("a b c"), split("a a"), split("b c a")}, // off and on again: now last
    };
    for (const Case &c : cases) {
        OrderedTextSet set = OrderedTextSet::fromList(c.stored);
        // toggled() returns a new set, so its result has to be assigned for the toggles to add up.
        for (const QString &id : c.toggles)
            set = set.toggled(id);
        EXPECT_EQ(set.toList(), c.after) << c.stored.join(' ').toStdString();
        for (const QString &id : c.after)
            EXPECT_TRUE(set.contains(id));
        EXPECT_EQ(set.size(), c.after.size());
    }
}

TEST_F(RecentsFavoritesTest, ChannelListsServeEveryPlaylist)
{
    EXPECT_TRUE(recentChannelUrls().isEmpty());
    EXPECT_TRUE(favoriteChannelUrls().isEmpty());
    // The duplicate goes straight into the preferences, past the set, to show that reading removes
    // it.
    prefs.setStringList(QStringLiteral("favorite_channel_urls"), split("u1 u2 u1"));
    EXPECT_EQ(favoriteChannelUrls().toList(), split("u1 u2"));

    // No playlist is active yet, and the channel lists can still be saved.
    ASSERT_TRUE(saveRecentChannels(split("u3 u1")));
    ASSERT_TRUE(saveFavoriteChannels(favoriteChannelUrls().toggled(QStringLiteral("u3"))));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("recent_channel_urls")), split("u3 u1"));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("favorite_channel_urls")), split("u1 u2 u3"));
    activate({QStringLiteral("p1")});
    EXPECT_EQ(recentChannelUrls(), split("u3 u1"));
}

TEST_F(RecentsFavoritesTest, FilmAndSeriesListsBelongToTheActiveKey)
{
    // No active playlist: nothing is stored and every list reads empty.
    EXPECT_FALSE(saveFavoriteFilms(OrderedTextSet::fromList(split("7"))));
    EXPECT_FALSE(saveRecentSeries(split("9")));
    EXPECT_TRUE(favoriteFilmIds().isEmpty());
    // The refused save must not leave even an empty entry under a film key.
    EXPECT_TRUE(prefs.keys().filter(QStringLiteral("movies")).isEmpty());

    // Two active playlists share the key ending in "mix", and the ids carry their playlist before
    // the '~'.
    activate({QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_TRUE(saveFavoriteFilms(OrderedTextSet::fromList(split("a~7 b~8"))));
    ASSERT_TRUE(saveRecentFilms(split("b~8")));
    ASSERT_TRUE(saveFavoriteSeries(OrderedTextSet::fromList(split("a~1"))));
    ASSERT_TRUE(saveRecentSeries(split("a~1 a~2")));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("favorite_movies_mix")), split("a~7 b~8"));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("recent_movies_mix")), split("b~8"));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("favorite_series_mix")), split("a~1"));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("recent_series_mix")), split("a~1 a~2"));

    // With only "a" active another key applies, so the lists read empty although "a~7" came from
    // that playlist. The mixed lists stay stored and return once both are active again.
    PlaylistRegistry::saveActiveIds({QStringLiteral("a")});
    EXPECT_TRUE(favoriteFilmIds().isEmpty());
    EXPECT_TRUE(recentSeriesIds().isEmpty());
    PlaylistRegistry::saveActiveIds({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(favoriteFilmIds().toList(), split("a~7 b~8"));
    EXPECT_EQ(recentFilmIds(), split("b~8"));
    EXPECT_EQ(favoriteSeriesIds().toList(), split("a~1"));
    EXPECT_EQ(recentSeriesIds(), split("a~1 a~2"));
}

/*
 * Checks that a store asked to forget one playlist drops that playlist's data and leaves other
 * data alone. Each store is described by a StoreCase, a set of functions to fill it, list what it
 * holds and make it forget, so one test body can run over all the cases. That test fills every
 * listed store for two playlists, notes what each holds, lets one store forget and compares. Two
 * further tests cover the series maps, which mix playlists in one value, and the channel lists,
 * which are not kept by playlist. Controlled categories also have a copy in memory, which has to
 * be cleared together with the preferences.
 */
#include "library/category_order.h"
#include "library/controlled_categories.h"
#include "library/recents_favorites.h"
#include "library/usage_store.h"
#include "library/watch_progress.h"
#include "library_fixture.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace telvora;

namespace {

const QList<CatalogueKind> kKinds = {CatalogueKind::live, CatalogueKind::movies, CatalogueKind::series};

// One store that keeps data per playlist: how the test gives it data for a playlist, what of
// that data it holds now, and its forgetPlaylist.
struct StoreCase {
    const char *name;
    std::function<void(const QString &id)> seed;
    // Returns an empty list when nothing is left, which joined() turns into the empty text the
    // test compares with.
    std::function<QStringList(const QString &id)> held;
    std::function<void(const QString &id)> forget;
};

// A store whose data are whole preference keys.
StoreCase keyStore(const char *name, std::function<QStringList(const QString &id)> keys,
                   std::function<void(const QString &id)> forget)
{
    // Both lambdas copy the keys function, because they are called long after keyStore has
    // returned.
    return StoreCase{
        name,
        [keys](const QString &id) {
            // The value is a filler: held looks at whether the key is present, so it need not have
            // the form the real store writes.
            for (const QString &key : keys(id))
                preferences().setStringList(key, {QStringLiteral("x")});
        },
        [keys](const QString &id) {
            QStringList present;
            for (const QString &key : keys(id)) {
                if (preferences().containsKey(key))
                    present.append(key);
            }
            return present;
        },
        std::move(forget)};
}

// For example "recent_movies_" and "111" give "recent_movies_111". The id ends the key, so a match
// by prefix would also take the key of playlist "1110".
QStringList prefixed(const QStringList &prefixes, const QString &id)
{
    QStringList keys;
    for (const QString &prefix : prefixes)
        keys.append(prefix + id);
    return keys;
}

// Entries of both series maps, which hold every playlist together.
void seedProgress(const QString &id)
{
    // The map is read, extended and written back, not replaced, so seeding "1110" after "111"
    // leaves the entry "111:5" in place.
    for (const QString &key : {QStringLiteral("series_progress"), QStringLiteral("series_last")}) {
        QJsonObject map = *WatchProgressStore::readJsonMap(key);
        map.insert(id + QStringLiteral(":5"), QJsonObject{{"pos", 1}});
        preferences().setString(key, QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact)));
    }
}

QStringList heldProgress(const QString &id)
{
    QStringList present;
    const QString entry = id + QStringLiteral(":5");
    if (WatchProgressStore::seriesProgressMap()->contains(entry))
        present.append(QStringLiteral("series_progress ") + entry);
    if (WatchProgressStore::seriesLastMap()->contains(entry))
        present.append(QStringLiteral("series_last ") + entry);
    return present;
}

// Read through the store, so that a memory copy left behind shows as well as a stored list.
QStringList heldControlled(const QString &id)
{
    QStringList present;
    for (CatalogueKind kind : kKinds) {
        if (!controlledCategoriesOf(kind, id)->isEmpty())
            present.append(catalogueKindKey(kind));
    }
    return present;
}

// A store that keeps data by playlist has to be listed here to be covered, both as the one that
// forgets and as one that must stay untouched.
std::vector<StoreCase> storeCases()
{
    return {
        keyStore(
            "category orders",
            [](const QString &id) {
                return prefixed({"category_order_", "movie_category_order_", "series_category_order_"}, id);
            },
            forgetPlaylistCategoryOrders),
        keyStore(
            "usage maps",
            [](const QString &id) {
                QStringList keys;
                // Two keys for each of the three kinds, six for a playlist; forgetting has to
                // remove them all, since held lists whichever remain.
                for (CatalogueKind kind : kKinds)
                    keys << UsageStore::categoryUsageKey(kind, id) << UsageStore::itemUsageKey(kind, id);
                return keys;
            },
            UsageStore::forgetPlaylist),
        StoreCase{"series progress", seedProgress, heldProgress, WatchProgressStore::forgetPlaylist},
        keyStore(
            "film and series favourites and recents",
            [](const QString &id) {
                return prefixed({"favorite_movies_", "favorite_series_", "recent_movies_", "recent_series_"}, id);
            },
            forgetPlaylistRecentsAndFavorites),
        StoreCase{"controlled categories",
                  [](const QString &id) {
                      for (CatalogueKind kind : kKinds)
                          saveControlledCategories(kind, id, OrderedTextSet::fromList({QStringLiteral("News")}));
                  },
                  heldControlled, forgetPlaylistControlledCategories},
    };
}

std::string joined(const QStringList &items)
{
    return items.join(QStringLiteral(", ")).toStdString();
}

class ForgetPlaylist : public telvora::test::LibraryTest {
protected:
    void TearDown() override
    {
        // This memory copy is separate from the preferences, so without clearing it the next test
        // could read categories saved here.
        clearControlledCategoryCache();
        LibraryTest::TearDown();
    }
};

} // namespace

TEST_F(ForgetPlaylist, EachStoreForgetsItsOwnDataOfThatPlaylistOnly)
{
    // "1110" begins with "111": only whole ids match.
    const QString gone = QStringLiteral("111"), kept = QStringLiteral("1110");
    const std::vector<StoreCase> stores = storeCases();
    for (const StoreCase &forgetting : stores) {
        SCOPED_TRACE(forgetting.name);
        // Each turn starts empty. Otherwise data seeded in the previous turn would still be there
        // and could hide a seed that no longer works.
        for (const QString &key : prefs.keys())
            prefs.remove(key);
        clearControlledCategoryCache();
        // The name part of the key is compared as a pointer, not as text. That works because each
        // lookup takes the name from the same stores vector.
        std::map<std::pair<const char *, QString>, std::string> before;
        for (const StoreCase &store : stores) {
            for (const QString &id : {gone, kept}) {
                store.seed(id);
                before[{store.name, id}] = joined(store.held(id));
                // If seeding left a store empty, the later comparisons would match empty with
                // empty and prove nothing. The extra parentheses keep the comma inside the braces
                // from splitting the macro's arguments.
                ASSERT_FALSE((before[{store.name, id}].empty())) << store.name;
            }
        }

        forgetting.forget(gone);

        EXPECT_EQ(joined(forgetting.held(gone)), "");
        EXPECT_EQ(joined(forgetting.held(kept)), (before[{forgetting.name, kept}]));
        // The other stores' data stays, of both playlists.
        for (const StoreCase &store : stores) {
            // Comparing addresses identifies the store because both loops walk the same vector by
            // reference.
            if (&store == &forgetting)
                continue;
            EXPECT_EQ(joined(store.held(gone)), (before[{store.name, gone}])) << store.name;
        }
    }
}

TEST_F(ForgetPlaylist, SeriesMapsAreRewrittenOnlyWhenTheyHeldThePlaylist)
{
    prefs.setString(QStringLiteral("series_progress"), QStringLiteral(R"({"111:5":{"pos":1}, "222:5":{"pos":2}})"));
    // The spaces inside the braces are deliberate: writing the map again as compact JSON would
    // remove them, so an unchanged text shows that it was not rewritten. The progress map above
    // does hold "111:5" and comes back compact.
    const QString last = QStringLiteral(R"({ "222:5": "e1" })");
    prefs.setString(QStringLiteral("series_last"), last);
    WatchProgressStore::forgetPlaylist(QStringLiteral("111"));
    EXPECT_EQ(prefs.getString(QStringLiteral("series_progress")), QStringLiteral(R"({"222:5":{"pos":2}})"));
    EXPECT_EQ(prefs.getString(QStringLiteral("series_last")), last);
}

TEST_F(ForgetPlaylist, TheLastPlaylistTakesTheChannelListsAlong)
{
    saveRecentChannels({QStringLiteral("http://a")});
    saveFavoriteChannels(OrderedTextSet::fromList({QStringLiteral("http://a")}));
    // Recent films are kept by playlist, so one is made active before they are saved. The channel
    // lists above are saved without one.
    activate({QStringLiteral("111")});
    saveRecentFilms({QStringLiteral("9")});
    forgetChannelRecentsAndFavorites();
    EXPECT_TRUE(recentChannelUrls().isEmpty());
    EXPECT_TRUE(favoriteChannelUrls().isEmpty());
    // The film list has to survive, since this call deals with channels alone.
    EXPECT_EQ(recentFilmIds(), QStringList{QStringLiteral("9")});
}

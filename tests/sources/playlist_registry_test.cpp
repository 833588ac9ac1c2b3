/*
 * Exercises the playlist registry against test stores: names, active ids, logins, damaged values
 * and removal. Tests seed the registry through its own calls, or write raw preference and
 * secure-store values where they need a state those calls would not produce, then read the outcome
 * back through both the registry and the stores. The registry is reached through static calls, so
 * the fixture resets its caches before each test. Removal is also watched from inside by an owner
 * object that notes how far the registry had got.
 */
#include "base/preferences.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/records.h"
#include "catalogue/catalogue_upkeep.h"
#include "base/secure_store.h"
#include "sources/playlist_registry.h"
#include "support/async.h"
#include "support/stores.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::runTask;

namespace {

Playlist playlist(const QString &id, const QString &name, PlaylistSourceType type = PlaylistSourceType::m3u)
{
    return Playlist{id, name, type, std::nullopt, 0, std::nullopt};
}

class RegistryTest : public telvora::test::StoresTest {
protected:
    // The base fixture comes first so that its stores are in place before the registry caches are
    // reset; otherwise values read in an earlier test could answer for this one.
    void SetUp() override
    {
        StoresTest::SetUp();
        PlaylistRegistry::resetCachesForTests();
        catalogueFolderInit();
    }
    void TearDown() override
    {
        catalogueListCaches().clear();
        StoresTest::TearDown();
    }
};

} // namespace

TEST_F(RegistryTest, NameTakenIgnoresCaseAndSurroundingBlanks)
{
    // Both sides are compared without regard to case or outer blanks, and as whole names: "Sports"
    // stays free although "Sports HD" begins with it.
    PlaylistRegistry::savePlaylists({playlist(QStringLiteral("1"), QStringLiteral("Sports HD"))});
    const std::pair<const char *, bool> cases[] = {
        {"Sports HD", true}, {"  sports hd\t", true}, {"SPORTS HD", true}, {"Sports HD2", false}, {"Sports", false},
    };
    for (const auto &[name, taken] : cases)
        EXPECT_EQ(PlaylistRegistry::isNameTaken(QString::fromUtf8(name)), taken) << name;
    EXPECT_THROW(PlaylistRegistry::ensureNameFree(QStringLiteral(" sports HD ")), PlaylistNameTakenError);
    EXPECT_NO_THROW(PlaylistRegistry::ensureNameFree(QStringLiteral("Films")));
}

TEST_F(RegistryTest, ActiveIdsMergeTheOlderKeyInStoredOrder)
{
    EXPECT_TRUE(PlaylistRegistry::activePlaylistIds().isEmpty());
    EXPECT_EQ(PlaylistRegistry::activeCatalogueKey(), std::nullopt);

    const QString a = QStringLiteral("100"), b = QStringLiteral("200");
    // B is stored before A on purpose: the expectations below can then tell stored order from the
    // order of the active ids.
    PlaylistRegistry::savePlaylists({playlist(b, QStringLiteral("B")), playlist(a, QStringLiteral("A"))});

    prefs.setStringList(QStringLiteral("active_playlist_ids"), {QStringLiteral("999")});
    EXPECT_EQ(PlaylistRegistry::activePlaylistIds(), QStringList{b}); // only deleted ids: the first one
    EXPECT_EQ(PlaylistRegistry::activeCatalogueKey(), b);

    // The list names A and the older single key names B. Both count as active, and the answer
    // follows the stored playlists, giving 200 before 100. Two active ids switch the catalogue key
    // to the shared "mix".
    prefs.setStringList(QStringLiteral("active_playlist_ids"), {a});
    prefs.setString(QStringLiteral("active_playlist_id"), b);
    EXPECT_EQ(PlaylistRegistry::activePlaylistIds(), QStringList({b, a}));
    EXPECT_EQ(PlaylistRegistry::activeCatalogueKey(), QStringLiteral("mix"));

    // Saving drops 999, which no stored playlist has, and removes the older key, since B would
    // otherwise be merged back in on the next read.
    PlaylistRegistry::saveActiveIds({a, QStringLiteral("999")});
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("active_playlist_id")));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("active_playlist_ids")), QStringList{a});
    EXPECT_EQ(PlaylistRegistry::activeCatalogueKey(), a);
}

TEST_F(RegistryTest, DamagedStoredValuesAreSkipped)
{
    // A numeric id and a bare string each cost only their own entry; the good records around them
    // keep their order.
    prefs.setString(QStringLiteral("playlists"),
                    QStringLiteral(R"([{"id":"1","name":"Good"},{"id":2,"name":"Bad"},"junk",{"id":"3","name":"Also good"}])"));
    const QList<Playlist> playlists = PlaylistRegistry::loadPlaylists();
    ASSERT_EQ(playlists.size(), 2);
    EXPECT_EQ(playlists[0].name, QStringLiteral("Good"));
    EXPECT_EQ(playlists[1].name, QStringLiteral("Also good"));

    prefs.setString(QStringLiteral("playlists"), QStringLiteral("{not json"));
    EXPECT_TRUE(PlaylistRegistry::loadPlaylists().isEmpty());

    // Written past saveCredentials, which takes only typed fields and so could not store a numeric
    // host. Such a login reads as none instead of throwing.
    secureStoreCache().set(PlaylistRegistry::credentialsKey(QStringLiteral("1")), QStringLiteral("{\"host\": 5}"));
    EXPECT_EQ(PlaylistRegistry::credentialsOf(QStringLiteral("1")), std::nullopt);
}

TEST_F(RegistryTest, CredentialsRoundTripThroughTheSecureStore)
{
    // The host is kept exactly as typed, with its blanks and trailing slash. Cleaning it up at
    // save time would break the equality below.
    const XtreamCredentials login{QStringLiteral(" panel.tv:80/ "), QStringLiteral("bob"), QStringLiteral("a+b&c")};
    runTask(PlaylistRegistry::saveCredentials(QStringLiteral("7"), login));
    EXPECT_EQ(PlaylistRegistry::credentialsOf(QStringLiteral("7")), login);
    ASSERT_TRUE(keyring->blob.has_value());
    EXPECT_TRUE(decodeSecureBlob(*keyring->blob).contains(QStringLiteral("xtream_credentials_7")));
}

namespace {

// Records the owner's calls with what the registry had already done at each.
class ObservingPlaylistData final : public PlaylistDataOwner {
public:
    // Asks the registry and the caches at the moment of the call. Once the removal has returned,
    // list, caches and login are all gone, and their order could no longer be seen.
    void forgetPlaylist(const QString &playlistId) override
    {
        bool listed = false;
        for (const Playlist &p : PlaylistRegistry::loadPlaylists())
            listed = listed || p.id == playlistId;
        const auto yesNo = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
        calls << QStringLiteral("forget %1, listed %2, login %3, channel list %4")
                     .arg(playlistId, yesNo(listed), yesNo(PlaylistRegistry::credentialsOf(playlistId).has_value()),
                          yesNo(catalogueListCaches().channels.contains(playlistId)));
    }
    void forgetLastPlaylist() override
    {
        calls << QStringLiteral("last, active %1").arg(PlaylistRegistry::activePlaylistIds().join(','));
    }

    QStringList calls;
};

} // namespace

TEST_F(RegistryTest, RemovalDropsEveryKeyAndFileOfThePlaylistOnly)
{
    const QString gone = QStringLiteral("111"), kept = QStringLiteral("222");
    // The playlist to be removed is also the only active one, so its removal has to choose a
    // successor as well.
    PlaylistRegistry::savePlaylists({playlist(gone, QStringLiteral("Gone"), PlaylistSourceType::xtream),
                                     playlist(kept, QStringLiteral("Kept"))});
    PlaylistRegistry::setOnlyActive(gone);
    runTask(PlaylistRegistry::saveCredentials(gone, {QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p")}));
    runTask(PlaylistRegistry::saveCredentials(kept, {QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p")}));

    // The name "x" serves only to learn the folder, which must exist before the files below can be
    // opened for writing.
    const QString folder = QFileInfo(legacyCatalogueFile(QStringLiteral("x"))).absolutePath();
    QDir().mkpath(folder);
    for (const QString &kind : {QStringLiteral("channels_"), QStringLiteral("movies_"), QStringLiteral("series_")}) {
        for (const QString &id : {gone, kept}) {
            QFile f(legacyCatalogueFile(kind + id));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // Held by reference, so the checks after the removal see the live caches and not an earlier
    // copy.
    CatalogueListCaches &lists = catalogueListCaches();
    for (const QString &id : {gone, kept}) {
        lists.channels[id] = emptyCatalogueList<Channel>();
        lists.films[id] = emptyCatalogueList<Film>();
        lists.series[id] = emptyCatalogueList<Series>();
    }
    ObservingPlaylistData owner;

    const std::optional<QString> key = runTask(PlaylistRegistry::removePlaylist(gone, owner));

    EXPECT_EQ(key, kept); // the remaining playlist became active
    EXPECT_EQ(PlaylistRegistry::loadPlaylists().size(), 1);
    EXPECT_EQ(prefs.getStringList(QStringLiteral("active_playlist_ids")), QStringList{kept});
    for (const QString &kind : {QStringLiteral("channels_"), QStringLiteral("movies_"), QStringLiteral("series_")}) {
        EXPECT_FALSE(QFile::exists(legacyCatalogueFile(kind + gone)));
        EXPECT_TRUE(QFile::exists(legacyCatalogueFile(kind + kept)));
    }
    for (const QString &id : {gone, kept}) {
        const bool cached = id == kept;
        EXPECT_EQ(lists.channels.contains(id), cached) << id.toStdString();
        EXPECT_EQ(lists.films.contains(id), cached) << id.toStdString();
        EXPECT_EQ(lists.series.contains(id), cached) << id.toStdString();
    }
    EXPECT_EQ(PlaylistRegistry::credentialsOf(gone), std::nullopt);
    EXPECT_TRUE(PlaylistRegistry::credentialsOf(kept).has_value());
    // Looks into the keyring blob itself, because credentialsOf could answer none while the stored
    // login was still there.
    EXPECT_FALSE(decodeSecureBlob(*keyring->blob).contains(PlaylistRegistry::credentialsKey(gone)));
    // Told once, after the list and the caches, before the login goes.
    EXPECT_EQ(owner.calls, QStringList{"forget 111, listed no, login yes, channel list no"});

    // The last one: nothing active, and the owner is told that none is left.
    owner.calls.clear();
    // With no playlist left there is no successor, so no key comes back. The owner first hears of
    // the playlist and then that it was the last, when the active ids are already empty.
    EXPECT_EQ(runTask(PlaylistRegistry::removePlaylist(kept, owner)), std::nullopt);
    EXPECT_TRUE(PlaylistRegistry::loadPlaylists().isEmpty());
    EXPECT_EQ(prefs.getStringList(QStringLiteral("active_playlist_ids")), QStringList());
    EXPECT_EQ(owner.calls, (QStringList{"forget 222, listed no, login yes, channel list no", "last, active "}));
}

TEST_F(RegistryTest, ChannelOfAnXtreamPlaylist)
{
    PlaylistRegistry::savePlaylists({playlist(QStringLiteral("1"), QStringLiteral("M3U")),
                                     playlist(QStringLiteral("2"), QStringLiteral("Panel"), PlaylistSourceType::xtream)});
    PlaylistRegistry::setOnlyActive(QStringLiteral("2"));
    const Channel live(QStringLiteral("N"), QStringLiteral("http://p/live/u/p/42.ts"));
    const Channel plain(QStringLiteral("N"), QStringLiteral("http://p/stream.ts"));
    // Two things must hold: an Xtream playlist is active and the address has the live form with a
    // numeric id. The second channel fails on its address, and the first fails below once only the
    // M3U playlist is active.
    EXPECT_TRUE(PlaylistRegistry::isXtreamChannel(live));
    EXPECT_FALSE(PlaylistRegistry::isXtreamChannel(plain));
    PlaylistRegistry::setOnlyActive(QStringLiteral("1"));
    EXPECT_FALSE(PlaylistRegistry::isXtreamChannel(live));
}

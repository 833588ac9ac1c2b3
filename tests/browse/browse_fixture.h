#pragma once
// A temporary catalogue, fresh stores, the channels holder of the stored playlists and a films
// holder whose download job is a seam: each playlist's job writes films, fails, or waits for the
// test to finish it.

#include "base/workers.h"
#include "browse/films_holder.h"
#include "browse/info_services.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/writer.h"
#include "library/channels_holder.h"
#include "library/controlled_categories.h"
#include "sources/playlist_registry.h"
#include "support/recording_playlist_data.h"
#include "support/stores.h"

#include <QPromise>

#include <map>
#include <memory>
#include <vector>

namespace telvora::test {

inline FilmPtr testFilm(const QString &id, std::optional<qint64> addedMillis = std::nullopt,
                        std::optional<QString> category = std::nullopt)
{
    return std::make_shared<const Film>(id, QStringLiteral("Film ") + id, QStringLiteral("mkv"), std::nullopt, category,
                                        std::nullopt,
                                        addedMillis ? std::optional<qint64>(*addedMillis * 1000) : std::nullopt);
}

class BrowseTest : public StoresTest {
protected:
    // What one playlist's download job does.
    struct Job {
        enum class Kind { write, fail, hold } kind = Kind::write;
        int films = 0;
    };

    void SetUp() override
    {
        StoresTest::SetUp();
        PlaylistRegistry::resetCachesForTests();
        catalogueListCaches().clear();
        catalogueFolderInit();
        openCatalogueDatabase(catalogueFolderPath());
    }
    void TearDown() override
    {
        films.reset();
        channels.reset();
        // A merge a case started in the background must not write into the next case's folder,
        // nor outlive the process's statics.
        workerPool().waitForDone(30'000);
        openFilmScreens() = 0;
        catalogueListCaches().clear();
        dropCachedCataloguePages();
        catalogueStore().reset();
        PlaylistRegistry::resetCachesForTests();
        clearControlledCategoryCache();
        StoresTest::TearDown();
    }

    // For a table's next case: no holders, no playlists, logins or preferences, and an empty
    // catalogue in a folder of its own.
    void freshCase()
    {
        films.reset();
        channels.reset();
        held.clear();
        jobs.clear();
        published.clear();
        plan.clear();
        openFilmScreens() = 0;
        catalogueListCaches().clear();
        dropCachedCataloguePages();
        catalogueStore().reset();
        casePrefs = std::make_unique<MemoryPreferenceStore>();
        installPreferences(casePrefs.get());
        closeSecureStoreForTests();
        keyring = std::make_shared<MemorySecureBackend>();
        ASSERT_EQ(runTask(loadSecureStore(keyring)), SecureStoreLoad::loaded);
        PlaylistRegistry::resetCachesForTests();
        clearControlledCategoryCache();
        catalogueFolderInit();
        openCatalogueDatabase(path(QStringLiteral("case%1").arg(++m_cases)));
    }

    // Stores the playlists (ids of digits; "m" before an id makes it an M3U playlist) and makes
    // them active.
    void playlists(const QStringList &ids, const QStringList &active)
    {
        QList<Playlist> list;
        for (QString id : ids) {
            const bool m3u = id.startsWith(QLatin1Char('m'));
            if (m3u)
                id = id.mid(1);
            list.append(Playlist{id, QStringLiteral("P") + id, m3u ? PlaylistSourceType::m3u : PlaylistSourceType::xtream,
                                 std::nullopt, 0, std::nullopt});
        }
        PlaylistRegistry::savePlaylists(list);
        PlaylistRegistry::saveActiveIds(active);
    }
    void login(const QString &id, const QString &host = QStringLiteral("http://panel.test"))
    {
        runTask(PlaylistRegistry::saveCredentials(id, {host, QStringLiteral("u") + id, QStringLiteral("p") + id}));
    }
    void storeFilms(const QString &playlist, int count)
    {
        std::vector<CatalogueRecord> records;
        for (int i = 0; i < count; ++i)
            records.emplace_back(testFilm(playlist + QLatin1Char('-') + QString::number(i), 1000 * (i + 1)));
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::movies, playlist), records);
    }

    FilmsHolder &makeHolder()
    {
        channels = std::make_unique<ChannelsHolder>(service, playlistData);
        films = std::make_unique<FilmsHolder>(*channels, info);
        films->downloadJob = [this](const XtreamCredentials &, const CatalogueTarget &target) {
            const QString id = target.playlist;
            jobs.append(id);
            const Job job = plan.count(id) ? plan.at(id) : Job{};
            auto promise = std::make_shared<QPromise<qint64>>();
            promise->start();
            QFuture<qint64> future = promise->future();
            if (job.kind == Job::Kind::hold) {
                held[id] = promise;
                return future;
            }
            if (job.kind == Job::Kind::fail) {
                promise->setException(std::make_exception_ptr(HttpConnectionError(QStringLiteral("unreachable"))));
            } else {
                storeFilms(id, job.films);
                promise->addResult(job.films);
            }
            promise->finish();
            return future;
        };
        QObject::connect(films.get(), &HolderBase::changed, [this] { published.push_back(films->state()); });
        return *films;
    }
    // Finishes a held job: its films written, or its failure.
    void finishHeld(const QString &id, int count, bool fail = false)
    {
        std::shared_ptr<QPromise<qint64>> promise = held.at(id);
        if (fail) {
            promise->setException(std::make_exception_ptr(HttpConnectionError(QStringLiteral("unreachable"))));
        } else {
            storeFilms(id, count);
            promise->addResult(count);
        }
        promise->finish();
    }
    // The channels holder sees the new active playlists.
    void switchActive(const QStringList &ids)
    {
        PlaylistRegistry::saveActiveIds(ids);
        runTask(channels->reloadChannels());
    }

    PlaylistService service;
    RecordingPlaylistData playlistData;
    FilmInfoService info;
    std::unique_ptr<ChannelsHolder> channels;
    std::unique_ptr<FilmsHolder> films;
    std::map<QString, Job> plan;
    std::map<QString, std::shared_ptr<QPromise<qint64>>> held;
    QStringList jobs;
    std::vector<FilmsState> published;
    std::unique_ptr<MemoryPreferenceStore> casePrefs;

private:
    int m_cases = 0;
};

} // namespace telvora::test

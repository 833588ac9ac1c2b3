/*
 * Tests the holder that reads, merges and downloads the film catalogues of the active playlists,
 * and with it the newest-first order of films and the chain that lines up downloads. In place of
 * real downloads the tests give each playlist a planned job that writes films, fails or is held,
 * and they check which jobs ran and which states were published. The playlists, logins, stored
 * films and plan are set first, then the holder is made and loaded. Held jobs let a test change
 * the playlists, damage the file or destroy the holder while a download is out.
 */
#include "browse/catalogue_download_chain.h"
#include "browse/films_holder.h"
#include "browse_fixture.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/table_spec.h"
#include "library/recents_favorites.h"
#include "support/damaged_catalogue.h"
#include "support/pending_task.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// Reads the rows themselves, so it checks the content and the order of a list, which its length
// alone would not.
QStringList idsOf(const CatalogueListPtr<Film> &list)
{
    QStringList ids;
    for (const FilmPtr &film : allRowsOf(*list))
        ids.append(film->id());
    return ids;
}

TEST_F(BrowseTest, LoadAndRetryScenarios)
{
    enum class Action { load, retry };
    // One scenario: what is set up, which action runs, and the status, film count and downloads it
    // must end in. The jobs are compared as a whole list, so their order counts and an extra
    // download fails the row.
    struct Case {
        const char *name;
        QStringList playlists;
        QStringList active;
        QStringList logins;
        // Playlist id to the films already stored (0: a stored, empty catalogue).
        std::map<QString, int> stored;
        // A playlist without an entry here is one for which the row expects no download.
        std::map<QString, Job> plan;
        Action action;
        CatalogueStatus status;
        qsizetype length;
        QStringList jobs;
    };
    const Job fails{Job::Kind::fail};
    const Job writesTwo{Job::Kind::write, 2};
    const Job writesThree{Job::Kind::write, 3};
    // Retry replaces and does not add: 3 and 1 stored films, with two written for each playlist,
    // give 4. In the row with one missing catalogue the 3 stored films of 11 and the 2 downloaded
    // for 22 give 5. A failed download still ends in ready when another playlist has films to
    // show.
    const Case cases[] = {
        {"only M3U active: unsupported, nothing read or downloaded", {"m5"}, {"5"}, {}, {}, {}, Action::load,
         CatalogueStatus::unsupported, 0, {}},
        {"a stored catalogue of 0 films is ready and empty", {"11"}, {"11"}, {"11"}, {{"11", 0}}, {}, Action::load,
         CatalogueStatus::ready, 0, {}},
        {"a stored catalogue opens without a download", {"11"}, {"11"}, {"11"}, {{"11", 3}}, {}, Action::load,
         CatalogueStatus::ready, 3, {}},
        {"no catalogue and no login: failed", {"11"}, {"11"}, {}, {}, {}, Action::load, CatalogueStatus::failed, 0, {}},
        {"a missing catalogue is downloaded", {"11"}, {"11"}, {"11"}, {}, {{"11", writesThree}}, Action::load,
         CatalogueStatus::ready, 3, {"11"}},
        {"the only download fails: failed", {"11"}, {"11"}, {"11"}, {}, {{"11", fails}}, Action::load,
         CatalogueStatus::failed, 0, {"11"}},
        {"two playlists, one failing: the merge of the stored one", {"11", "22"}, {"11", "22"}, {"11", "22"}, {},
         {{"11", writesTwo}, {"22", fails}}, Action::load, CatalogueStatus::ready, 2, {"11", "22"}},
        {"only the missing one of two is downloaded", {"11", "22"}, {"11", "22"}, {"11", "22"}, {{"11", 3}},
         {{"22", writesTwo}}, Action::load, CatalogueStatus::ready, 5, {"22"}},
        {"Retry downloads every playlist again", {"11", "22"}, {"11", "22"}, {"11", "22"}, {{"11", 3}, {"22", 1}},
         {{"11", writesTwo}, {"22", writesTwo}}, Action::retry, CatalogueStatus::ready, 4, {"11", "22"}},
        {"Retry without a login skips it and opens what is stored", {"11"}, {"11"}, {}, {{"11", 3}}, {}, Action::retry,
         CatalogueStatus::ready, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row checks the whole job list and the number of published states, so nothing may be
        // left over from the row before.
        freshCase();
        playlists(c.playlists, c.active);
        for (const QString &id : c.logins)
            login(id);
        for (const auto &[id, count] : c.stored)
            storeFilms(id, count);
        plan = c.plan;
        FilmsHolder &holder = makeHolder();
        // Retry is download() called directly and asks for each playlist with a login again;
        // load() downloads just what is missing.
        runTask(c.action == Action::load ? holder.load() : holder.download());
        EXPECT_EQ(holder.state().status, c.status);
        EXPECT_EQ(holder.state().list->length(), c.length);
        EXPECT_EQ(jobs, c.jobs);
        // Unsupported is settled without a loading state in between, so one state is published.
        // The other rows publish loading first and the result after it.
        if (c.status == CatalogueStatus::unsupported) {
            EXPECT_EQ(published.size(), 1u);
        } else {
            ASSERT_GE(published.size(), 2u);
            EXPECT_EQ(published.front().status, CatalogueStatus::loading);
        }
    }
}

// The film catalogue goes with a damaged file made again. A ready list starts over and is
// downloaded at once, shown as loading meanwhile; a download whose films went into the old
// file downloads them again before it answers.
TEST_F(BrowseTest, FilmsOfAFileMadeAgainAreDownloadedAgain)
{
    for (const bool underWay : {false, true}) {
        SCOPED_TRACE(underWay ? "a download under way" : "a ready list");
        freshCase();
        playlists({"11"}, {"11"});
        login("11");
        plan = {{"11", Job{underWay ? Job::Kind::hold : Job::Kind::write, 2}}};
        FilmsHolder &holder = makeHolder();
        // Started but not waited for here: with a held job the load cannot end before the test
        // gives the answer.
        PendingTask<void> loading(holder.load());
        if (underWay) {
            ASSERT_TRUE(pumpUntil([&] { return held.count("11") > 0; }));
            // The held job has not written anything, so the test stores its two films. They go
            // into the file that is about to be replaced.
            storeFilms(QStringLiteral("11"), 2);
        } else {
            ASSERT_TRUE(loading.wait());
            ASSERT_EQ(holder.state().status, CatalogueStatus::ready);
            ASSERT_EQ(holder.state().list->length(), 2);
        }
        // The damage is in the guide's pages, yet the films are lost too, since they live in the
        // same file.
        ASSERT_TRUE(damageGuidePagesOfTheOpenCatalogue());
        // The next download writes three films, so its result can be told from the two that were
        // lost.
        plan = {{"11", Job{Job::Kind::write, 3}}};
        // Cleared so that the loop at the end judges just the states published from the damage on.
        // The spy below also has to exist before the query, or it could miss the signal.
        published.clear();
        QSignalSpy rebuilt(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt);
        // The read that meets the damage throws, and the file is made again after it; the signal
        // tells when that is done.
        EXPECT_ANY_THROW(catalogueStore().uiConnection()->query(QStringLiteral("SELECT count(*) FROM programs")));
        ASSERT_TRUE(pumpUntil([&] { return rebuilt.count() > 0; }));
        if (underWay) {
            // Its answer came after its films went with the old file.
            held.at(QStringLiteral("11"))->addResult(2);
            held.at(QStringLiteral("11"))->finish();
        }
        // The first download and the repeated one make two.
        ASSERT_TRUE(pumpUntil([&] { return jobs.size() == 2; }));
        ASSERT_TRUE(pumpUntil([&] { return holder.state().status == CatalogueStatus::ready; }));
        EXPECT_EQ(idsOf(holder.state().list), (QStringList{"11-0", "11-1", "11-2"}));
        // Opened anew from the store, which shows that the films are in the new file and not just
        // in the holder's list.
        EXPECT_EQ(idsOf(openCatalogueList(filmTableSpec(), QStringLiteral("11"))), (QStringList{"11-0", "11-1", "11-2"}));
        // Never shown as failed, nor as a catalogue without films.
        for (const FilmsState &state : published) {
            EXPECT_NE(state.status, CatalogueStatus::failed);
            EXPECT_FALSE(state.status == CatalogueStatus::ready && state.list->isEmpty());
        }
    }
}

TEST_F(BrowseTest, AReadyStateCarriesTheStoredValuesOfTheKey)
{
    playlists({"11"}, {"11"});
    storeFilms("11", 3);
    // An id without a film in the catalogue, here "gone", has to be passed over among the
    // favourites and the recents. The recents keep their stored order.
    saveFavoriteFilms(OrderedTextSet::fromList({"11-2", "gone"}));
    saveRecentFilms({"11-0", "gone", "11-1"});
    FilmsHolder &holder = makeHolder();
    runTask(holder.load());
    const FilmsState &state = holder.state();
    ASSERT_EQ(state.status, CatalogueStatus::ready);
    EXPECT_EQ(idsOf(state.allRanked()), QStringList({"11-2", "11-1", "11-0"}));
    EXPECT_EQ(idsOf(state.favorites()), QStringList({"11-2"}));
    EXPECT_EQ(idsOf(state.recents()), QStringList({"11-0", "11-1"}));
    // Memoised: the same inputs give the same list objects.
    EXPECT_EQ(state.allRanked(), state.allRanked());
    // A copy with unchanged values shares the remembered result instead of working it out again.
    EXPECT_EQ(state.favorites(), holder.state().copyWith().favorites());
    // A copy keeps the list.
    EXPECT_EQ(state.copyWith({.status = CatalogueStatus::failed}).list, state.list);
}

TEST_F(BrowseTest, AChangeOfActivePlaylistsDuringAReadDropsItsResult)
{
    playlists({"11", "22"}, {"11", "22"});
    storeFilms("11", 2);
    storeFilms("22", 2);
    FilmsHolder &holder = makeHolder();
    // The merge runs in a worker: the read waits.
    PendingTask<void> loading(holder.load());
    // If the read had already ended, the switch below would come too late to test anything.
    ASSERT_FALSE(loading.done());
    switchActive({"11"});
    ASSERT_TRUE(loading.wait());
    // The load ends normally, but its merge of 11 and 22 no longer fits the active set, so the
    // initial state is the last one published.
    EXPECT_EQ(holder.state(), FilmsState::initial());
    EXPECT_EQ(published.back(), FilmsState::initial());
}

TEST_F(BrowseTest, AChangeOfActivePlaylistsOrACloseDuringADownloadDropsItsResult)
{
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closed" : "superseded");
        freshCase();
        playlists({"11", "22"}, {"11"});
        login("11");
        plan = {{"11", Job{Job::Kind::hold}}};
        FilmsHolder &holder = makeHolder();
        PendingTask<void> loading(holder.load());
        // Waiting for the held job makes sure the download is out before the playlists change or
        // the holder closes.
        ASSERT_TRUE(pumpUntil([&] { return held.count("11") > 0; }));
        if (closing)
            holder.close();
        else
            switchActive({"22"});
        // Counted after the close or the switch, which may publish states of their own; from here
        // on the late answer must add none.
        const size_t before = published.size();
        finishHeld("11", 2);
        ASSERT_TRUE(loading.wait());
        EXPECT_EQ(published.size(), before);
        EXPECT_NE(holder.state().status, CatalogueStatus::ready);
    }
}

// A holder destroyed while a playlist's download is out (the application's own holders go after
// its loop ends): once that answer comes, nothing of the holder is read, no other playlist's
// download starts for it, and its load ends.
TEST_F(BrowseTest, AHolderGoneDuringADownloadStartsNothingMoreWhenTheAnswerComes)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the answer is a failure" : "the answer is the catalogue");
        freshCase();
        playlists({"11", "22"}, {"11", "22"});
        login("11");
        login("22");
        // 22 has a login and no catalogue, so it would be downloaded next. A 22 among the jobs
        // would mean that the load went on without its holder.
        plan = {{"11", Job{Job::Kind::hold}}};
        // The returned reference is not kept, because the holder is destroyed through films below.
        makeHolder();
        PendingTask<void> loading(films->load());
        ASSERT_TRUE(pumpUntil([&] { return held.count("11") > 0; }));
        films.reset();
        finishHeld("11", 2, fails);
        // The load has to end even without its holder, or whoever waits for it would hang.
        ASSERT_TRUE(loading.wait());
        EXPECT_EQ(jobs, QStringList{"11"}) << "a download started for a holder that is gone";
    }
}

TEST_F(BrowseTest, OnlyANewSetOfActivePlaylistsResetsTheState)
{
    playlists({"11", "22"}, {"11"});
    storeFilms("11", 2);
    storeFilms("22", 2);
    FilmsHolder &holder = makeHolder();
    runTask(holder.load());
    ASSERT_EQ(holder.state().status, CatalogueStatus::ready);
    // The same set: channels reread, nothing changes here.
    runTask(channels->reloadChannels());
    // The reread gives the same set, 11 alone, so the films already read are kept.
    EXPECT_EQ(holder.state().status, CatalogueStatus::ready);
    // A stored single playlist: idle until a screen loads.
    switchActive({"22"});
    EXPECT_EQ(holder.state(), FilmsState::initial());
    // Two playlists: the merged catalogue is prepared at once.
    switchActive({"11", "22"});
    ASSERT_TRUE(pumpUntil([&] { return holder.state().status == CatalogueStatus::ready; }));
    EXPECT_EQ(holder.state().list->length(), 4);
    // The merged list has its own key, "mix", and no list of a single playlist is kept beside it.
    EXPECT_EQ(catalogueListCaches().films.size(), 1u);
    EXPECT_TRUE(catalogueListCaches().films.count(QStringLiteral("mix")));
}

TEST_F(BrowseTest, ALegacyFileCountsAsStoredAndIsImportedOnce)
{
    playlists({"11"}, {"11"});
    QJsonArray rows;
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("b")})
        rows.append(testFilm(id, 5000)->toJson());
    writeLegacyCatalogueFile(QStringLiteral("movies_11"), QString::fromUtf8(QJsonDocument(rows).toJson()));
    // The file counts as stored before it has been read, so load() imports it and starts no
    // download; the playlist has no login to download with either.
    EXPECT_TRUE(isCatalogueStored(CatalogueKindDb::movies, QStringLiteral("movies_"), QStringLiteral("11")));
    FilmsHolder &holder = makeHolder();
    EXPECT_TRUE(holder.allCataloguesStored());
    runTask(holder.load());
    EXPECT_EQ(holder.state().status, CatalogueStatus::ready);
    EXPECT_EQ(idsOf(holder.state().list), QStringList({"a", "b"}));
    EXPECT_TRUE(jobs.isEmpty());
    // Imported: the row exists and the file is gone, so nothing is imported again.
    EXPECT_FALSE(QFile::exists(legacyCatalogueFilePath(QStringLiteral("movies_11"))));
    EXPECT_EQ(readCatalogueStamp(CatalogueKindDb::movies, QStringLiteral("11"))->count, 2);
}

TEST_F(BrowseTest, TheMemoryModeReleasesAListNoScreenShows)
{
    playlists({"11"}, {"11"});
    storeFilms("11", 2);
    FilmsHolder &holder = makeHolder();
    // The order matters: with one screen open the list must survive the notice, and with none it
    // is then released to idle.
    for (const int users : {1, 0}) {
        SCOPED_TRACE(users);
        runTask(holder.load());
        ASSERT_EQ(holder.state().status, CatalogueStatus::ready);
        // The function gives a reference to the shared counter, so this assignment stands in for
        // screens that open or close.
        openFilmScreens() = users;
        notifyModeChangeListeners();
        EXPECT_EQ(holder.state().status, users ? CatalogueStatus::ready : CatalogueStatus::idle);
    }
    EXPECT_EQ(holder.state(), FilmsState::initial());
    holder.close();
    // close() comes before this count, so the holder's listener must be gone by now and destroying
    // the holder must not change the number again. The holder reference is dead after the reset.
    const int listeners = modeChangeListenerCount();
    films.reset();
    EXPECT_EQ(modeChangeListenerCount(), listeners);
}

TEST_F(BrowseTest, AListReleasedAndOpenedAgainComesWholeFromTheCacheEveryTime)
{
    playlists({"11"}, {"11"});
    storeFilms("11", 2);
    FilmsHolder &holder = makeHolder();
    // A release drops the holder's list but must leave the cached one intact. It takes more than
    // one round to see this, since harm done by a release would show at the next load.
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        runTask(holder.load());
        ASSERT_EQ(holder.state().status, CatalogueStatus::ready);
        ASSERT_TRUE(holder.state().list);
        EXPECT_EQ(idsOf(holder.state().list), QStringList({"11-0", "11-1"}));
        openFilmScreens() = 0;
        notifyModeChangeListeners();
        ASSERT_EQ(holder.state().status, CatalogueStatus::idle);
    }
}

TEST_F(BrowseTest, AFailedReadOfTheStoredListEndsInFailedWithTheOldList)
{
    playlists({"11"}, {"11"});
    login("11");
    storeFilms("11", 3);
    plan = {{"11", Job{Job::Kind::fail}}};
    FilmsHolder &holder = makeHolder();
    runTask(holder.load());
    // Kept to check at the end that the failed state still carries this very list, so that the
    // films already read are not lost to the screen.
    const CatalogueListPtr<Film> old = holder.state().list;
    ASSERT_EQ(old->length(), 3);
    // The catalogue can no longer be read: Retry fails, and a later load's read fails too.
    catalogueListCaches().clear();
    // The cached lists, the cached pages and the open store are dropped together, because whatever
    // stayed in memory could still answer the read.
    dropCachedCataloguePages();
    catalogueStore().reset();
    runTask(holder.download());
    ASSERT_EQ(holder.state().status, CatalogueStatus::failed);
    published.clear();
    // A failed state does not block a later load(): it publishes loading, tries the read again and
    // ends in failed once more.
    runTask(holder.load());
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.front().status, CatalogueStatus::loading);
    EXPECT_EQ(holder.state().status, CatalogueStatus::failed);
    EXPECT_EQ(holder.state().list, old);
}

TEST_F(BrowseTest, StoredTimesThatCannotBeReadCostOnlyTheirRowsTheirTime)
{
    playlists({"11"}, {"11"});
    storeFilms("11", 4);
    DbConnection &db = *catalogueStore().uiConnection();
    // Two kinds of bad time: a text here, and below it a number that fits 64 bits but is too large
    // for a time.
    db.execute(QStringLiteral("UPDATE movies SET added_at = 'soon' WHERE id = '11-1'"), {});
    db.execute(QStringLiteral("UPDATE movies SET added_at = 9000000000000000000 WHERE id = '11-2'"), {});
    FilmsHolder &holder = makeHolder();
    runTask(holder.load());
    ASSERT_EQ(holder.state().status, CatalogueStatus::ready);
    std::vector<FilmPtr> rows;
    // One bad row must not make reading the whole list throw: all four films come back, two of
    // them without a time.
    ASSERT_NO_THROW(rows = allRowsOf(*holder.state().list));
    ASSERT_EQ(rows.size(), 4u);
    std::map<QString, std::optional<qint64>> added;
    for (const FilmPtr &film : rows)
        added[film->id()] = film->addedMillis();
    EXPECT_EQ(added.at("11-1"), std::nullopt);
    EXPECT_EQ(added.at("11-2"), std::nullopt);
    EXPECT_EQ(added.at("11-3"), 4000);
    // Without a time they come after every dated film.
    std::sort(rows.begin(), rows.end(), [](const FilmPtr &a, const FilmPtr &b) { return compareNewestFirst(*a, *b) < 0; });
    QStringList order;
    for (const FilmPtr &film : rows)
        order.append(film->id());
    EXPECT_EQ(order, QStringList({"11-3", "11-0", "11-1", "11-2"}));
}

TEST(CompareNewestFirst, OrdersByTimeThenName)
{
    // The sign is the expected direction: -1 puts a first, 1 puts b first and 0 is a tie. Names
    // compare without regard to case: "Same" equals "same", and "B" comes after "a", which plain
    // character codes would turn round.
    struct Case {
        std::optional<qint64> a;
        const char *aName;
        std::optional<qint64> b;
        const char *bName;
        int sign;
    };
    const Case cases[] = {
        {2000, "x", 1000, "a", -1},
        {1000, "a", 2000, "x", 1},
        {1000, "B", 1000, "a", 1},
        {std::nullopt, "a", 1000, "z", 1},
        {1000, "z", std::nullopt, "a", -1},
        {std::nullopt, "b", std::nullopt, "A", 1},
        {std::nullopt, "Same", std::nullopt, "same", 0},
        // The same stored millisecond: the name decides.
        {1000, "b", 1000, "a", 1},
    };
    for (const Case &c : cases) {
        // Film takes its time in microseconds. For 1000 in the table a gets 1000000 and b gets
        // 1000999, which are both millisecond 1000.
        const Film a(QStringLiteral("1"), QString::fromUtf8(c.aName), QStringLiteral("mp4"), std::nullopt, std::nullopt,
                     std::nullopt, c.a ? std::optional<qint64>(*c.a * 1000) : std::nullopt);
        const Film b(QStringLiteral("2"), QString::fromUtf8(c.bName), QStringLiteral("mp4"), std::nullopt, std::nullopt,
                     std::nullopt, c.b ? std::optional<qint64>(*c.b * 1000 + 999) : std::nullopt);
        const int result = compareNewestFirst(a, b);
        // Cuts the result down to its sign, as the size of the number has no meaning: 5 gives 1 -
        // 0 = 1 and -5 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.aName << " " << c.bName;
    }
}

TEST(DownloadChain, OnTelevisionsAJobStartsOnlyAfterThePreviousEndedEvenAfterAFailure)
{
    const DeviceFlags tv{.isTvDevice = true};
    // Each job that starts adds a promise, so the size tells how many have started. The vector
    // also keeps the promises alive: a QPromise destroyed before it finishes cancels its future.
    std::vector<std::shared_ptr<QPromise<qint64>>> promises;
    auto job = [&promises] {
        auto promise = std::make_shared<QPromise<qint64>>();
        promise->start();
        promises.push_back(promise);
        return promise->future();
    };
    PendingTask<qint64> first(runCatalogueDownloadSerially(job, tv));
    PendingTask<qint64> second(runCatalogueDownloadSerially(job, tv));
    PendingTask<qint64> third(runCatalogueDownloadSerially(job, tv));
    // Gives a second job the chance to start too early; while the first one runs there must be one
    // promise.
    QCoreApplication::processEvents();
    ASSERT_EQ(promises.size(), 1u);
    // A failure ends the first job just as a result would: its own caller gets the failure, and
    // the second job starts all the same.
    promises[0]->setException(std::make_exception_ptr(HttpConnectionError(QStringLiteral("down"))));
    promises[0]->finish();
    ASSERT_TRUE(pumpUntil([&] { return promises.size() == 2; }));
    EXPECT_TRUE(first.failed());
    EXPECT_FALSE(second.done());
    promises[1]->addResult(7);
    promises[1]->finish();
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(second.result(), 7);
    // The third job has waited for the second as well, so the chain goes on past its first link.
    ASSERT_TRUE(pumpUntil([&] { return promises.size() == 3; }));
    promises[2]->addResult(1);
    promises[2]->finish();
    ASSERT_TRUE(third.wait());

    // On desktop every job starts at once.
    promises.clear();
    PendingTask<qint64> a(runCatalogueDownloadSerially(job, DeviceFlags{}));
    PendingTask<qint64> b(runCatalogueDownloadSerially(job, DeviceFlags{}));
    // Counted without running the event loop, so both jobs must have started inside the calls
    // themselves.
    EXPECT_EQ(promises.size(), 2u);
    for (auto &promise : promises) {
        promise->addResult(0);
        promise->finish();
    }
    EXPECT_TRUE(a.wait() && b.wait());
}

} // namespace

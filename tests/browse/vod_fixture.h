/*
 * Lets page tests run without real players, dialogs or a remote panel. The fake screen records
 * each request and completes it through a future, while the builders make episodes, series, films
 * and stored progress that agree on ids and playlists. VodTest ties these together and rebuilds
 * the holders for each test.
 */
#pragma once
// The film and series pages' surroundings: a screen whose player pages close when the test
// says, whose resume question answers what the test scripted, and that records its notices and
// its leaving; playlists with logins on a fake panel; the films and series holders.

#include "browse/series_holder.h"
#include "browse/vod_screen_context.h"
#include "browse_fixture.h"
#include "library/watch_progress.h"
#include "sources/source_test_support.h"

#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <vector>

namespace telvora::test {

// Microseconds in a second; player start positions are in microseconds.
inline constexpr qint64 kSecond = 1'000'000;

class FakeVodScreen final : public VodScreenContext {
public:
    // One opened player. A film leaves the episode empty, an episode leaves the film null, and an
    // empty start position means none was passed.
    struct Opened {
        FilmPtr film;
        std::optional<SeriesEpisode> episode;
        std::optional<qint64> startMicros;
    };

    QCoro::Task<void> openFilmPlayer(FilmPtr film, std::optional<qint64> startMicros) override
    {
        // Recorded before waiting, so a test can inspect the entry while the page is still held
        // open.
        opened.push_back({std::move(film), std::nullopt, startMicros});
        auto closed = pageClosed();
        co_await closed;
    }
    QCoro::Task<void> openEpisodePlayer(SeriesPtr, SeriesInfo, SeriesEpisode episode,
                                        std::optional<qint64> startMicros) override
    {
        // Only the episode and start position are kept; the series and its info are dropped.
        opened.push_back({nullptr, std::move(episode), startMicros});
        auto closed = pageClosed();
        co_await closed;
    }
    // The scripted answer: none is a dismissal.
    QCoro::Task<std::optional<bool>> ask(QuestionTexts texts) override
    {
        questions.append(texts);
        co_return answer;
    }
    void leavePage() override { ++leaves; }
    bool isShown() const override { return shown; }
    void showNotice(const QString &text, int durationMs) override { notices.append({text, durationMs}); }

    // Pages close at once unless the test holds them.
    bool holdPages = false;
    void closePage()
    {
        // The member is emptied before finishing, so a second call does nothing and a page opened
        // in response is not lost.
        if (m_page) {
            auto page = std::move(m_page);
            page->finish();
        }
    }

    std::vector<Opened> opened;
    QList<QuestionTexts> questions;
    std::optional<bool> answer;
    bool shown = true;
    int leaves = 0;
    QList<std::pair<QString, int>> notices;

private:
    QFuture<void> pageClosed()
    {
        // The future is finished before it is returned unless pages are held. Only the latest held
        // page is kept: opening another replaces the promise that closePage() would finish.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> future = promise->future();
        if (holdPages)
            m_page = promise;
        else
            promise->finish();
        return future;
    }
    std::shared_ptr<QPromise<void>> m_page;
};

// The defaults match playlist 7 and a length of 40 minutes. Passing no duration leaves the field
// as it was constructed.
inline SeriesEpisode testEpisode(const QString &id, qint64 season, qint64 number,
                                 std::optional<QString> source = QStringLiteral("7"),
                                 std::optional<qint64> durationSeconds = 2400)
{
    SeriesEpisode e;
    e.id = id;
    e.sourcePlaylist = std::move(source);
    e.season = season;
    e.episodeNum = number;
    if (durationSeconds)
        e.duration = std::chrono::seconds(*durationSeconds);
    return e;
}

// A series of `perSeason` episodes in each season, ids "s<season>e<number>".
inline SeriesInfo testSeriesInfo(QList<int> perSeason, std::optional<QString> source = QStringLiteral("7"))
{
    std::vector<SeriesEpisode> episodes;
    // Seasons and episodes count from 1: {1, 1} gives s1e1 and s2e1.
    for (int s = 0; s < perSeason.size(); ++s) {
        for (int n = 1; n <= perSeason[s]; ++n)
            episodes.push_back(testEpisode(QStringLiteral("s%1e%2").arg(s + 1).arg(n), s + 1, n, source));
    }
    return SeriesInfo(SeriesInfoDetails{}, std::move(episodes));
}

inline SeriesPtr testSeries(const QString &id, std::optional<QString> source = QStringLiteral("7"),
                            std::optional<QString> category = std::nullopt)
{
    // Values are matched to columns by position, so both lists must change together. Cover, rating
    // and date stay null.
    const QStringList columns{"id", "name", "cover", "category", "rating", "added_at", "source"};
    return Series::fromRow(DbRow::of(columns, {id, QStringLiteral("Show ") + id, DbValue{}, dbValue(category),
                                               DbValue{}, DbValue{}, dbValue(source)}));
}

inline FilmPtr sourcedFilm(const QString &id, std::optional<QString> source, std::optional<QString> category = {},
                           QString extension = QStringLiteral("mkv"))
{
    // Same positional rule as for a series, with the file extension as an extra column.
    const QStringList columns{"id", "name", "extension", "poster", "category", "rating", "added_at", "source"};
    return Film::fromRow(DbRow::of(columns, {id, QStringLiteral("Film ") + id, extension, DbValue{}, dbValue(category),
                                             DbValue{}, DbValue{}, dbValue(source)}));
}

inline void storeEpisodeProgress(const SeriesEpisode &episode, qint64 positionSeconds, qint64 durationSeconds,
                                 bool done = false)
{
    // Reads the whole map, sets one entry and saves it back, so progress of other episodes
    // survives. Storing an episode again replaces its entry.
    QJsonObject map = *WatchProgressStore::seriesProgressMap();
    map.insert(WatchProgressStore::episodeKey(EpisodeRef{episode.id, episode.sourcePlaylist, std::nullopt}),
               PlaybackProgress{positionSeconds * kSecond, durationSeconds * kSecond, done}.toJson());
    WatchProgressStore::saveSeriesProgress(map);
}

// Playlist 7 active, with a login on the fake panel; the holders over them.
class VodTest : public BrowseTest {
protected:
    void SetUp() override
    {
        // Order matters: the playlists come before the login, and makeHolder() runs before
        // channels is dereferenced for the series holder. Playlist 8 deliberately gets no login
        // here.
        BrowseTest::SetUp();
        playlists({"7", "8"}, {"7"});
        login(QStringLiteral("7"), server.url("/").toString());
        makeHolder();
        seriesHolder = std::make_unique<SeriesHolder>(*channels, seriesInfo);
    }
    void TearDown() override
    {
        // The series holder goes before the base tears down what it was built over. The
        // open-screen count outlives a test, so it is set back to zero by hand.
        seriesHolder.reset();
        openSeriesScreens() = 0;
        BrowseTest::TearDown();
    }

    // Declaration order counts: the panel is constructed on the server, and the series holder,
    // declared after the info service it uses, is destroyed before it.
    HttpTestServer server;
    FakePanel panel{server};
    SeriesInfoService seriesInfo;
    std::unique_ptr<SeriesHolder> seriesHolder;
    FakeVodScreen screen;
};

} // namespace telvora::test

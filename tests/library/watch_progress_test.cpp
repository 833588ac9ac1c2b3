/*
 * Checks how playback positions are judged, stored and found again for films and episodes. Times
 * are microseconds in memory and whole seconds in the stored JSON, under keys made of a playlist
 * and an item id. Films have one map; episodes have a progress map and a second one naming the
 * last episode of each series. Damaged text has to read as no progress and must not block later
 * saves.
 */
#include "catalogue/records.h"
#include "library/catalogue_item_key.h"
#include "library/watch_progress.h"
#include "library_fixture.h"

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// Microseconds in a second, the unit of the positions and durations passed to the store.
constexpr qint64 kSecond = 1'000'000;

class WatchProgressTest : public telvora::test::LibraryTest {};

// Builds a film through the same row form that fromRow() reads; the values must stand in the order
// of the column names. Without a source the column is null, and the key of the item then depends
// on the active playlists.
FilmPtr film(const QString &id, const std::optional<QString> &source = std::nullopt)
{
    static const QStringList columns = {"id", "name", "extension", "poster", "category", "rating", "added_at", "source"};
    return Film::fromRow(DbRow::of(columns, {id, QString("F"), QString("mp4"), DbValue{}, DbValue{}, DbValue{}, DbValue{},
                                             source ? DbValue(*source) : DbValue{}}));
}

SeriesPtr series(const QString &id, const std::optional<QString> &source = std::nullopt)
{
    static const QStringList columns = {"id", "name", "cover", "category", "rating", "added_at", "source"};
    return Series::fromRow(DbRow::of(
        columns, {id, QString("S"), DbValue{}, DbValue{}, DbValue{}, DbValue{}, source ? DbValue(*source) : DbValue{}}));
}

// The episode always belongs to "p1". Its duration is given in seconds and converted here; without
// one it stays unknown rather than zero.
EpisodeRef episode(const QString &id, std::optional<qint64> durationSeconds = std::nullopt)
{
    return EpisodeRef{id, QStringLiteral("p1"),
                      durationSeconds ? std::optional<qint64>(*durationSeconds * kSecond) : std::nullopt};
}

} // namespace

// A position counts as finished above 95 percent of the duration: 5700 of 6000 seconds is exactly
// 95 percent and can still be resumed, 5701 is finished. Below 30 seconds there is no resume point
// either, though the item is not finished. The done flag overrides the position, even at 0 of 0.
TEST(PlaybackProgress, FinishedAndResumeRules)
{
    struct Case {
        qint64 positionMicros;
        qint64 durationSeconds;
        bool done;
        bool finished;
        std::optional<qint64> resume;
    };
    const Case cases[] = {
        {29 * kSecond, 6000, false, false, std::nullopt},
        {30 * kSecond, 6000, false, false, 30 * kSecond},
        {5700 * kSecond, 6000, false, false, 5700 * kSecond},
        {5701 * kSecond, 6000, false, true, std::nullopt},
        {5000 * kSecond, 0, false, false, 5000 * kSecond}, // no duration: never finished by position
        {100 * kSecond, 6000, true, true, std::nullopt},
        {0, 0, true, true, std::nullopt},
        {570 * kSecond, 600, false, false, 570 * kSecond},
        {571 * kSecond, 600, false, true, std::nullopt},
        {571 * kSecond - 1, 600, false, false, 571 * kSecond - 1}, // whole seconds, truncated
    };
    for (const Case &c : cases) {
        // Only the duration is converted here. The table gives positions in microseconds so that
        // it can hold 571 seconds less one: truncated to 570 of 600 this is exactly 95 percent, so
        // it is unfinished, and the resume point keeps the full precision.
        const PlaybackProgress p{c.positionMicros, c.durationSeconds * kSecond, c.done};
        EXPECT_EQ(p.isFinished(), c.finished) << c.positionMicros << "/" << c.durationSeconds;
        EXPECT_EQ(p.resumePoint(), c.resume) << c.positionMicros << "/" << c.durationSeconds;
    }
}

TEST(PlaybackProgress, JsonFormHasDoneOnlyWhenTrue)
{
    // 90.999999 seconds are written as 90, because the fraction is cut off and not rounded.
    EXPECT_EQ(PlaybackProgress({90 * kSecond + 999'999, 600 * kSecond, false}).toJson(),
              (QJsonObject{{"pos", 90}, {"dur", 600}}));
    EXPECT_EQ(PlaybackProgress({600 * kSecond, 600 * kSecond, true}).toJson(),
              (QJsonObject{{"pos", 600}, {"dur", 600}, {"done", true}}));

    // A missing number reads as 0, so an empty object is valid progress, but a number that is
    // text, fractional or out of range makes the entry unreadable. "done" is more lenient:
    // anything but a JSON true, such as the text "true", counts as false.
    const std::pair<const char *, std::optional<PlaybackProgress>> cases[] = {
        {R"({"pos":40,"dur":600})", PlaybackProgress{40 * kSecond, 600 * kSecond, false}},
        {R"({"pos":40,"dur":600,"done":true})", PlaybackProgress{40 * kSecond, 600 * kSecond, true}},
        {R"({"pos":40,"dur":600,"done":"true"})", PlaybackProgress{40 * kSecond, 600 * kSecond, false}},
        {R"({})", PlaybackProgress{}},
        {R"({"pos":"40"})", std::nullopt},
        {R"({"pos":40.5})", std::nullopt},
        {R"({"dur":1e300})", std::nullopt},
        {R"([40,600])", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        // fromJson() takes a QJsonValue, so each text is placed under "e" and read back from
        // there.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("{\"e\":") + text + "}");
        EXPECT_EQ(PlaybackProgress::fromJson(doc.object().value("e")), expected) << text;
    }
}

// The same film is saved in each round, so each case overwrites the one before.
TEST_F(WatchProgressTest, FilmResumeRule)
{
    const FilmPtr f = film(QStringLiteral("7"));
    const std::tuple<qint64, qint64, std::optional<qint64>> cases[] = {
        {29, 6000, std::nullopt}, {30, 6000, 30},           {5700, 6000, 5700},
        {5701, 6000, std::nullopt}, {45, 0, 45},            {29, 0, std::nullopt},
    };
    for (const auto &[pos, dur, resume] : cases) {
        ASSERT_TRUE(WatchProgressStore::saveMovieProgress(*f, pos * kSecond, dur * kSecond));
        EXPECT_EQ(WatchProgressStore::readMovieResumePosition(*f),
                  resume ? std::optional<qint64>(*resume * kSecond) : std::nullopt)
            << pos << "/" << dur;
    }
    // One entry is left, that of the last case: a position of 29 seconds is stored even though it
    // gives no resume point. The key begins with ':' because the film has no source and no
    // playlist is active.
    EXPECT_EQ(storedObject(QStringLiteral("movie_progress")), (QJsonObject{{":7", QJsonObject{{"pos", 29}, {"dur", 0}}}}));
}

TEST_F(WatchProgressTest, ItemKeysUseTheItemsOwnPlaylist)
{
    // The cut is made at the first '~' only, so "a~b~c" keeps "b~c", and nothing after the '~'
    // gives an empty id.
    const std::pair<const char *, const char *> bare[] = {{"12~345", "345"}, {"a~b~c", "b~c"}, {"123", "123"}, {"5~", ""}};
    for (const auto &[id, expected] : bare)
        EXPECT_EQ(catalogueItemBareId(QString::fromUtf8(id)), QString::fromUtf8(expected)) << id;

    EXPECT_EQ(catalogueItemKey(*series(QStringLiteral("9"))), QStringLiteral(":9")) << "no playlist at all";
    EXPECT_EQ(WatchProgressStore::episodeKey(EpisodeRef{QStringLiteral("e1"), std::nullopt, std::nullopt}),
              QStringLiteral(":e1"));

    activate({QStringLiteral("p1")});
    EXPECT_EQ(catalogueItemKey(*film(QStringLiteral("123"))), QStringLiteral("p1:123"));

    // With two playlists active, an item that names its source is keyed by that source, and one
    // without falls back to the shared "mix".
    activate({QStringLiteral("p1"), QStringLiteral("p2")});
    EXPECT_EQ(catalogueItemKey(*film(QStringLiteral("p2~345"), QStringLiteral("p2"))), QStringLiteral("p2:345"));
    EXPECT_EQ(catalogueItemKey(*film(QStringLiteral("345"))), QStringLiteral("mix:345"));
    EXPECT_EQ(WatchProgressStore::episodeKey(EpisodeRef{QStringLiteral("e1~2"), QStringLiteral("p2"), std::nullopt}),
              QStringLiteral("p2:e1~2"))
        << "episode ids are used as given";

    // One call writes both maps: the progress under the episode's key, and the last episode under
    // the series' key, where "p2~9" is reduced to 9.
    WatchProgressStore::markEpisodeWatched(*series(QStringLiteral("p2~9"), QStringLiteral("p2")),
                                           EpisodeRef{QStringLiteral("e1"), QStringLiteral("p2"), std::nullopt});
    EXPECT_TRUE(WatchProgressStore::seriesProgressMap()->contains(QStringLiteral("p2:e1")));
    EXPECT_TRUE(WatchProgressStore::seriesLastMap()->contains(QStringLiteral("p2:9")));
}

TEST_F(WatchProgressTest, MarkingEpisodesWatchedAndUnwatched)
{
    prefs.setString(QStringLiteral("series_progress"),
                    QStringLiteral(R"({"p1:e1":{"pos":100,"dur":1500},"p1:e4":{"pos":300,"dur":1400},"p1:e5":"bad"})"));
    const SeriesPtr s = series(QStringLiteral("9"), QStringLiteral("p1"));
    // Taken before the clock moves, so the time expected below is this one plus 5000 milliseconds.
    const qint64 before = clock.nowMicros();
    clock.advanceSeconds(5);
    // The duration comes from the stored entry if there is one, else from the episode, else it is
    // 0, and the position is set equal to it. For "e1" the stored 1500 beats 1300. Marking "e4" as
    // unwatched removes its entry instead of clearing the flag.
    ASSERT_TRUE(WatchProgressStore::markEpisodesWatched(*s,
                                                        {
                                                            {episode("e1", 1300), true}, // the stored duration wins
                                                            {episode("e2", 1300), true}, // its own duration
                                                            {episode("e3"), true},       // neither: 0
                                                            {episode("e4", 1400), false},
                                                            {episode("e5", 1200), true}, // a damaged entry counts as none
                                                        },
                                                        episode("e3")));
    const QJsonObject expected{
        {"p1:e1", QJsonObject{{"pos", 1500}, {"dur", 1500}, {"done", true}}},
        {"p1:e2", QJsonObject{{"pos", 1300}, {"dur", 1300}, {"done", true}}},
        {"p1:e3", QJsonObject{{"pos", 0}, {"dur", 0}, {"done", true}}},
        {"p1:e5", QJsonObject{{"pos", 1200}, {"dur", 1200}, {"done", true}}},
    };
    EXPECT_EQ(storedObject(QStringLiteral("series_progress")), expected);
    EXPECT_EQ(WatchProgressStore::readEpisodeProgress(episode("e4")), std::nullopt) << "unwatched starts over";
    // Position and duration are both 0 here, so only the done flag makes the episode finished.
    EXPECT_TRUE(WatchProgressStore::readEpisodeProgress(episode("e3"))->isFinished());
    // The last episode is the one passed as the final argument, not the final one in the list,
    // which is "e5".
    EXPECT_EQ(storedObject(QStringLiteral("series_last")),
              (QJsonObject{{"p1:9", QJsonObject{{"episode", "e3"}, {"at", floorMicrosToMillis(before) + 5000}}}}));
    EXPECT_EQ(WatchProgressStore::lastEpisodeOfSeries(*s), QStringLiteral("e3"));
}

// The id has to be text inside an object under the key of this very series; the last case has a
// well-formed entry, but for series 8.
TEST_F(WatchProgressTest, LastEpisodeNeedsAnObjectWithText)
{
    const SeriesPtr s = series(QStringLiteral("9"), QStringLiteral("p1"));
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {R"({"p1:9":{"episode":"e7","at":1}})", QStringLiteral("e7")},
        {R"({"p1:9":{"episode":7,"at":1}})", std::nullopt},
        {R"({"p1:9":"e7"})", std::nullopt},
        {R"({"p1:8":{"episode":"e7","at":1}})", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        prefs.setString(QStringLiteral("series_last"), QString::fromUtf8(text));
        EXPECT_EQ(WatchProgressStore::lastEpisodeOfSeries(*s), expected) << text;
    }
}

TEST_F(WatchProgressTest, DamagedTextsReadAsNoProgressAndAreReplacedByTheNextSave)
{
    const FilmPtr f = film(QStringLiteral("7"), QStringLiteral("p1"));
    const SeriesPtr s = series(QStringLiteral("9"), QStringLiteral("p1"));
    // Four kinds of damage: no JSON at all, an array, a bare text and an object cut short. Each
    // round writes the damage again over the progress saved by the round before.
    for (const char *text : {"not json", "[1,2]", "\"text\"", "{\"p1:7\":"}) {
        prefs.setString(QStringLiteral("movie_progress"), QString::fromUtf8(text));
        prefs.setString(QStringLiteral("series_progress"), QString::fromUtf8(text));
        EXPECT_EQ(WatchProgressStore::readMovieResumePosition(*f), std::nullopt) << text;
        EXPECT_EQ(WatchProgressStore::readEpisodeProgress(episode("e1")), std::nullopt) << text;
        EXPECT_TRUE(WatchProgressStore::seriesProgressMap()->isEmpty()) << text;

        ASSERT_TRUE(WatchProgressStore::saveMovieProgress(*f, 60 * kSecond, 600 * kSecond));
        EXPECT_EQ(WatchProgressStore::readMovieResumePosition(*f), 60 * kSecond) << text;
        ASSERT_TRUE(WatchProgressStore::markEpisodeWatched(*s, episode("e1", 1200)));
        EXPECT_TRUE(WatchProgressStore::readEpisodeProgress(episode("e1"))->done) << text;
    }

    // One damaged member hides only its own item.
    prefs.setString(QStringLiteral("movie_progress"),
                    QStringLiteral(R"({"p1:1":"x","p1:2":{"pos":"40"},"p1:3":{"pos":40.5},"p1:4":{"pos":40,"dur":100}})"));
    // Entry 1 is no object, entry 2 has its position as text and entry 3 has a fraction of a
    // second. Unlike in a usage map, the well-formed entry beside them stays readable.
    for (const char *id : {"1", "2", "3"})
        EXPECT_EQ(WatchProgressStore::readMovieResumePosition(*film(QString::fromUtf8(id), QStringLiteral("p1"))),
                  std::nullopt)
            << id;
    const FilmPtr good = film(QStringLiteral("4"), QStringLiteral("p1"));
    EXPECT_EQ(WatchProgressStore::readMovieResumePosition(*good), 40 * kSecond);
    // The save is for item 7, so it must carry the entry of item 4 over into the new text.
    ASSERT_TRUE(WatchProgressStore::saveMovieProgress(*f, 50 * kSecond, 600 * kSecond));
    EXPECT_EQ(WatchProgressStore::readMovieResumePosition(*good), 40 * kSecond) << "other entries survive a save";
}

TEST_F(WatchProgressTest, ReadsShareOneObjectWhileTheTextIsUnchanged)
{
    EXPECT_TRUE(WatchProgressStore::seriesLastMap()->isEmpty());
    const SeriesPtr s = series(QStringLiteral("9"), QStringLiteral("p1"));
    WatchProgressStore::rememberLastEpisode(*s, episode("e1"));
    const WatchProgressStore::JsonMap first = WatchProgressStore::seriesLastMap();
    // Both ways of reading must give the same object, not just an equal one, as the pointers are
    // compared.
    EXPECT_EQ(WatchProgressStore::readJsonMap(QStringLiteral("series_last")), first);
    clock.advanceSeconds(1);
    // The new episode changes the stored text, so the next read gives another object while the one
    // held in "first" still names "e1".
    WatchProgressStore::rememberLastEpisode(*s, episode("e2"));
    EXPECT_NE(WatchProgressStore::seriesLastMap(), first);
    EXPECT_EQ(first->value("p1:9").toObject().value("episode"), QJsonValue("e1")) << "a read object never changes";
}

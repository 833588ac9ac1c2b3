// The bridge player against a scripted native end at channel level.

#include "base/preferences.h"
#include "player/bridge/exo_bridge_player.h"
#include "scripted_native_end.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

// The scripted end answers create with 7 unless a test sets another answer, and the names of a
// player's own channels end in its id.
const QString kPlayer7 = kExoPlayerChannelPrefix + QStringLiteral("7");
const QString kEvents7 = kExoEventChannelPrefix + QStringLiteral("7");

// One pass may not be enough: the answer to create lets the held calls go out, and these have
// answers of their own.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Leaves cushionMs and tunneling at their defaults; the first test sees the cushion go out as
// 15000.
ExoCreateArgs filmArgs()
{
    ExoCreateArgs a;
    a.bufferBytes = 48 * 1048576;
    a.live = false;
    return a;
}

// Gives, for example, "tracks auto,no,1/English/en|auto,no,1,2|v:auto a:1 s:2": audio list,
// subtitle list, then the current choices. A track without a title shows its id alone, even when
// it has a language.
QString describe(const MediaTracks &t)
{
    auto ids = [](const QList<MediaTrack> &list) {
        QStringList out;
        for (const MediaTrack &m : list)
            out.append(m.title.isEmpty() ? m.id : m.id + QLatin1Char('/') + m.title + QLatin1Char('/') + m.language);
        return out.join(QLatin1Char(','));
    };
    return QStringLiteral("tracks %1|%2|v:%3 a:%4 s:%5")
        .arg(ids(t.audio), ids(t.subtitle), t.currentVideo, t.currentAudio, t.currentSubtitle);
}

// Every report of the player, in order, as short texts.
struct Reports {
    // The connections have no context object and capture this, so they last as long as the player;
    // it must report nothing once this object is gone. Booleans come out as 1 or 0.
    explicit Reports(MediaPlayer &p)
    {
        auto add = [this](QString s) { log.append(std::move(s)); };
        QObject::connect(&p, &MediaPlayer::playingChanged, [add](bool v) { add(QStringLiteral("playing %1").arg(v)); });
        QObject::connect(&p, &MediaPlayer::bufferingChanged, [add](bool v) { add(QStringLiteral("buffering %1").arg(v)); });
        QObject::connect(&p, &MediaPlayer::bufferPercentChanged, [add](double v) { add(QStringLiteral("percent %1").arg(v)); });
        QObject::connect(&p, &MediaPlayer::positionChanged, [add](qint64 v) { add(QStringLiteral("position %1").arg(v)); });
        QObject::connect(&p, &MediaPlayer::durationChanged, [add](qint64 v) { add(QStringLiteral("duration %1").arg(v)); });
        QObject::connect(&p, &MediaPlayer::volumeChanged, [add](double v) { add(QStringLiteral("volume %1").arg(v)); });
        QObject::connect(&p, &MediaPlayer::widthChanged, [add](int v) { add(QStringLiteral("width %1").arg(v)); });
        QObject::connect(&p, &MediaPlayer::videoParamsChanged,
                         [add](const VideoParams &v) { add(QStringLiteral("size %1x%2").arg(v.width).arg(v.height)); });
        QObject::connect(&p, &MediaPlayer::tracksChanged, [add](const MediaTracks &t) { add(describe(t)); });
        QObject::connect(&p, &MediaPlayer::completedChanged, [add](bool v) { add(QStringLiteral("completed %1").arg(v)); });
        QObject::connect(&p, &MediaPlayer::errorOccurred, [add](const QString &m) { add(QStringLiteral("error ") + m); });
        QObject::connect(&p, &MediaPlayer::rateChanged, [add](double v) { add(QStringLiteral("rate %1").arg(v)); });
    }
    // Empties the log as it hands it over, so each check sees just what was reported since the one
    // before.
    QStringList take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }
    QStringList log;
};

TEST(BridgePlayer, CreationArgumentsAndCallsMadeBeforeTheIdGoOutInOrder)
{
    ScriptedNativeEnd end;
    MemoryPreferenceStore prefs;
    EXPECT_FALSE(tunnelingEnabled(nullptr));
    EXPECT_FALSE(tunnelingEnabled(&prefs));
    prefs.setBool(kTunnelingKey, true);
    ExoCreateArgs args = filmArgs();
    args.tunneling = tunnelingEnabled(&prefs);
    ExoBridgePlayer player(&end, args);
    Reports reports(player);

    // All of these are made before `create` has answered.
    player.open(QStringLiteral("http://h/movie/1.mkv"), 90'000'500, {});
    // Nothing has reported playing yet, so the toggle goes out as "play".
    player.playOrPause();
    player.pause();
    player.stop();
    // Positions are microseconds here and whole milliseconds on the channel: 90'000'500 goes out
    // as 90000, the last 500 being dropped, for the start of open as well.
    player.seek(90'000'500);
    player.setRate(1.5);
    // Volume is held to 0 to 100 and sent as a fraction: 150 becomes 1.0, 35 becomes 0.35 and -4
    // becomes 0.0.
    player.setVolume(150);
    player.setVolume(35);
    player.setVolume(-4);
    // "auto" sends nothing, "no" sends a null id, and another id is sent as it is; subtitles
    // follow the same rule.
    player.selectAudioTrack(QStringLiteral("auto"));
    player.selectAudioTrack(QStringLiteral("2"));
    player.selectAudioTrack(QStringLiteral("no"));
    player.selectSubtitleTrack(QStringLiteral("auto"));
    player.selectSubtitleTrack(QStringLiteral("no"));
    player.selectSubtitleTrack(QStringLiteral("s1"));
    // The channel has its own words: cover is "zoom", fill is "fill" and contain is "fit".
    player.setResizeMode(VideoFit::cover);
    player.setResizeMode(VideoFit::fill);
    player.setResizeMode(VideoFit::contain);
    // Picking a video track has no message on the channel, so the expected list has no row for it.
    player.selectVideoTrack(QStringLiteral("1"));
    EXPECT_TRUE(end.on(kPlayer7).isEmpty());
    drain();

    const QList<RecordedCall> main = end.on(kExoChannel);
    ASSERT_EQ(main.size(), 1);
    EXPECT_EQ(main[0].method, QStringLiteral("create"));
    EXPECT_EQ(main[0].arguments, QVariant(QVariantMap{{"cushionMs", qint64(15000)},
                                                      {"bufferBytes", qint64(48 * 1048576)},
                                                      {"live", false},
                                                      {"tunneling", true}}));
    EXPECT_EQ(player.playerId(), 7);

    const QVariant null;
    const std::pair<const char *, QVariant> expected[] = {
        {"open", QVariantMap{{"url", "http://h/movie/1.mkv"}, {"startMs", qint64(90000)}, {"play", true}}},
        {"play", null},
        {"pause", null},
        {"stop", null},
        {"seek", QVariantMap{{"ms", qint64(90000)}}},
        {"rate", QVariantMap{{"rate", 1.5}}},
        {"volume", QVariantMap{{"volume", 1.0}}},
        {"volume", QVariantMap{{"volume", 0.35}}},
        {"volume", QVariantMap{{"volume", 0.0}}},
        {"audio", QVariantMap{{"id", "2"}}},
        {"audio", QVariantMap{{"id", null}}},
        {"subtitle", QVariantMap{{"id", null}}},
        {"subtitle", QVariantMap{{"id", "s1"}}},
        {"resizeMode", QVariantMap{{"mode", "zoom"}}},
        {"resizeMode", QVariantMap{{"mode", "fill"}}},
        {"resizeMode", QVariantMap{{"mode", "fit"}}},
    };
    const QList<RecordedCall> sent = end.on(kPlayer7);
    ASSERT_EQ(sent.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(sent[i].method, QString::fromLatin1(expected[i].first));
        // A call without arguments must carry null, not an empty map, so nullness is checked apart
        // from the value.
        EXPECT_EQ(sent[i].arguments.isNull(), expected[i].second.isNull());
        if (!expected[i].second.isNull())
            EXPECT_EQ(sent[i].arguments, expected[i].second);
    }
    EXPECT_EQ(end.methods(kEvents7), QStringList{QStringLiteral("listen")});
    // The rate and the chosen tracks are the player's own state at once; "auto" changes nothing.
    EXPECT_EQ(reports.take(), (QStringList{"rate 1.5", "tracks ||v:auto a:2 s:auto", "tracks ||v:auto a:no s:auto",
                                           "tracks ||v:auto a:no s:no", "tracks ||v:auto a:no s:s1"}));
}

TEST(BridgePlayer, FailedCreationSendsNothingEver)
{
    // Three ways to get no id: an answer that is null, an error, and no handler for the call.
    const ScriptedAnswer failures[] = {QVariant(), PlatformError{QStringLiteral("E"), QStringLiteral("no"), {}},
                                       MethodResult::Kind::missingPlugin};
    for (const ScriptedAnswer &failure : failures) {
        ScriptedNativeEnd end;
        end.createAnswer = failure;
        ExoBridgePlayer player(&end, filmArgs());
        player.open(QStringLiteral("http://h/a"), {}, {});
        drain();
        player.play();
        int ids = 0;
        // A waiter added after the failure must never be called, and the calls made before and
        // after it must not reach a channel.
        player.whenPlayerId(&player, [&](qint64) { ++ids; });
        drain();
        player.dispose();
        drain();
        EXPECT_FALSE(player.playerId());
        EXPECT_EQ(ids, 0);
        EXPECT_FALSE(end.anyPerPlayerTraffic());
        EXPECT_EQ(end.methods(kExoChannel), QStringList{QStringLiteral("create")});
    }
}

TEST(BridgePlayer, DisposedBeforeCreateAnswersReleasesTheNewIdAndOpensNoChannel)
{
    // The answer to create can come while the disposed object still exists or after it is gone;
    // the new id has to be released in both cases.
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed);
        ScriptedNativeEnd end;
        // Keeps create unanswered until release() below, so dispose surely comes first.
        end.createAnswer = Held{};
        auto player = std::make_unique<ExoBridgePlayer>(&end, filmArgs());
        player->open(QStringLiteral("http://h/a"), {}, {});
        drain();
        player->dispose();
        if (destroyed)
            player.reset();
        drain();
        EXPECT_EQ(end.methods(kExoChannel), QStringList{QStringLiteral("create")});
        // An id other than the usual 7 shows that the released id is taken from this answer.
        end.release(MethodResult::success(qint64(9)));
        drain();
        const QList<RecordedCall> main = end.on(kExoChannel);
        ASSERT_EQ(main.size(), 2);
        EXPECT_EQ(main[1].method, QStringLiteral("dispose"));
        EXPECT_EQ(main[1].arguments, QVariant(QVariantMap{{"id", qint64(9)}}));
        EXPECT_FALSE(end.anyPerPlayerTraffic());
        if (player)
            EXPECT_FALSE(player->playerId());
    }
}

TEST(BridgePlayer, DisposeOnceCancelsTheEventsAndReleasesThePlayer)
{
    ScriptedNativeEnd end;
    ExoBridgePlayer player(&end, filmArgs());
    // Lets create be answered and the listening start, so there is something for dispose to end.
    drain();
    Reports reports(player);
    player.dispose();
    // The second dispose and the play after it must do nothing: one "dispose" and one "cancel" go
    // out, and the late event is not reported.
    player.dispose();
    player.play();
    end.sendEvent(kEvents7, QVariantMap{{"playing", true}});
    drain();
    EXPECT_EQ(end.methods(kExoChannel), (QStringList{"create", "dispose"}));
    EXPECT_EQ(end.on(kExoChannel)[1].arguments, QVariant(QVariantMap{{"id", qint64(7)}}));
    EXPECT_EQ(end.methods(kEvents7), (QStringList{"listen", "cancel"}));
    EXPECT_TRUE(end.on(kPlayer7).isEmpty());
    EXPECT_TRUE(reports.log.isEmpty());
}

TEST(BridgePlayer, EventsBecomeReports)
{
    ScriptedNativeEnd end;
    ExoBridgePlayer player(&end, filmArgs());
    drain();
    Reports reports(player);
    // Only this entry has a label, so it is listed as 1/English/en while the entries of two show
    // bare ids.
    const QVariantList english{QVariantMap{{"id", "1"}, {"label", "English"}, {"language", "en"}}};
    const QVariantList two{QVariantMap{{"id", "1"}}, QVariantMap{{"id", "2"}}};

    struct Row {
        const char *what;
        QVariant event;
        QStringList reports;
    };
    // The rows share one player and must stay in order, as only changes are reported. An absent
    // playing or buffering keeps its state, while absent tracks count as none: the first error row
    // therefore falls back to auto and no. A size is reported when the width changes and a height
    // is there, so 1080 to 800 at the same width gives nothing. Entries are read in turn, and a
    // wrong type ends the reading but keeps what came before: 1000 ms is reported, the ended after
    // "wide" is not reached.
    const Row rows[] = {
        {"the first event builds the tracks", QVariantMap{{"positionMs", 5000.7}, {"durationMs", 60000}, {"volume", 0.5}},
         {"position 5000000", "duration 60000000", "volume 50", "tracks auto,no|auto,no|v:auto a:auto s:no"}},
        {"absent keys count as 0, 0 and 1", QVariantMap{{"playing", true}},
         {"playing 1", "position 0", "duration 0", "volume 100"}},
        {"buffering and its percentage", QVariantMap{{"buffering", true}, {"bufferedPercent", 40}},
         {"buffering 1", "percent 40"}},
        {"the first size", QVariantMap{{"width", 1920}, {"height", 1080}}, {"width 1920", "size 1920x1080"}},
        {"a new height alone", QVariantMap{{"width", 1920}, {"height", 800}}, {}},
        {"a new width", QVariantMap{{"width", 1280}, {"height", 720}}, {"width 1280", "size 1280x720"}},
        {"no height", QVariantMap{{"width", 640}}, {}},
        {"tracks with a known audio id", QVariantMap{{"audio", english}, {"audioId", "1"}, {"subtitles", two}, {"subtitleId", "2"}},
         {"tracks auto,no,1/English/en|auto,no,1,2|v:auto a:1 s:2"}},
        {"the same tracks again", QVariantMap{{"audio", english}, {"audioId", "1"}, {"subtitles", two}, {"subtitleId", "2"}},
         {}},
        {"an unknown audio id and no subtitle id", QVariantMap{{"audio", english}, {"audioId", "9"}, {"subtitles", two}},
         {"tracks auto,no,1/English/en|auto,no,1,2|v:auto a:auto s:no"}},
        {"an error", QVariantMap{{"error", "decoder failed"}}, {"tracks auto,no|auto,no|v:auto a:auto s:no", "error decoder failed"}},
        {"the same error", QVariantMap{{"error", "decoder failed"}}, {}},
        {"another error", QVariantMap{{"error", "gone"}}, {"error gone"}},
        {"the end", QVariantMap{{"ended", true}, {"positionMs", 59000}}, {"position 59000000", "completed 1"}},
        {"the end again", QVariantMap{{"ended", true}, {"positionMs", 59000}}, {}},
        {"not a map", QVariantList{qint64(1)}, {}},
        {"a wrong type stops at its step", QVariantMap{{"positionMs", 1000}, {"width", "wide"}, {"ended", false}},
         {"position 1000000"}},
        {"a wrong first entry changes nothing", QVariantMap{{"playing", "yes"}, {"positionMs", 3000}}, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        player.onEvent(r.event);
        EXPECT_EQ(reports.take(), r.reports);
    }

    // After an open the same error text is forwarded again; the open resets what it restarts.
    player.open(QStringLiteral("http://h/b"), {}, {});
    // Position was 1000000 from the wrong-type row, and completed was still 1 because that row
    // never got to its ended entry.
    EXPECT_EQ(reports.take(), (QStringList{"position 0", "completed 0"}));
    player.onEvent(QVariantMap{{"error", "gone"}});
    EXPECT_EQ(reports.take(), (QStringList{"error gone"}));

    // Events reach the player through its channel.
    end.sendEvent(kEvents7, QVariantMap{{"playing", false}});
    drain();
    // Playing has been true since the second row, so false is a change and is reported.
    EXPECT_EQ(reports.take(), (QStringList{"playing 0"}));
}

} // namespace
} // namespace telvora::test

/*
 * Checks the live buffer's speed and step rules, the naming of tracks, and how track choices meet
 * the stored preferences. The buffer rules are driven directly with made-up sample times, and the
 * labels are compared through tables of inputs and expected texts. The selection tests go through
 * ControllerHarness, where the fake player's log shows the commands sent and the preference store
 * shows what was kept. Both directions use the same keys: a manual choice writes the language that
 * an automatic choice reads.
 */
#include "controller_harness.h"
#include "player/live_buffer_controller.h"
#include "player/media_tracks.h"

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

constexpr qint64 kSecond = 1'000'000;

TEST(LiveBuffer, StartingStepComesFromThePreferenceClamped)
{
    struct Row {
        std::optional<qint64> stored;
        int step;
    };
    // Steps run from 0 to 4: a stored 9 becomes 4 and -3 becomes 0, while nothing stored gives 1.
    for (const Row &r : {Row{std::nullopt, 1}, Row{9, 4}, Row{-3, 0}, Row{3, 3}}) {
        MemoryPreferenceStore prefs;
        if (r.stored)
            prefs.setInt(kLiveBufferStepKey, *r.stored);
        EXPECT_EQ(LiveBufferController(&prefs, 0).step(), r.step);
    }
    // With no store at all the step is also 1, shown as 2.0.
    EXPECT_EQ(LiveBufferController(nullptr, 0).stepText(), QStringLiteral("2.0"));
}

// Sequences of (seconds from start, buffered seconds) and the speed and step after each sample.
TEST(LiveBuffer, SpeedAndStepRules)
{
    struct Sample {
        qint64 at;
        double buffered;
        double speed;
        int step;
        // The expected return value of sample(), true only for a sample that moves the step.
        bool changed = false;
    };
    struct Case {
        const char *name;
        int startStep;
        std::vector<Sample> samples;
    };
    // Speed follows the lowest value of the last ten seconds, not the newest sample. In the third
    // case 2.4 at 0 s slows playback; at 10 s it still counts, at 11 s the minimum is the 4.0 from
    // 5 s, and only at 16 s is it 5.0, which restores normal speed. The limits depend on the step:
    // 5.0 buffered is normal at steps 3 and 2 but fast at step 1. In the last case the low sample
    // at 100 s moves the step down to 280 s, not 279.
    const Case cases[] = {
        {"step 0 never slows down; fast while the minimum is above 1.75",
         0,
         {{0, 1.8, 1.04, 0}, {1, 0.1, 1.0, 0}, {2, 0.3, 1.0, 0}}},
        {"step 0: back to normal only once the minimum falls to 1.25",
         0,
         {{0, 1.8, 1.04, 0}, {1, 1.3, 1.04, 0}, {2, 1.25, 1.0, 0}}},
        {"step 3 slows below 2.5 until the minimum is back at 5 (the old low leaves the window)",
         3,
         {{0, 2.4, 0.96, 3}, {5, 4.0, 0.96, 3}, {10, 5.0, 0.96, 3}, {11, 5.0, 0.96, 3}, {16, 5.0, 1.0, 3}}},
        {"a sample exactly ten seconds old stays in the window",
         3,
         {{0, 2.4, 0.96, 3}, {10, 5.0, 0.96, 3}}},
        {"180 s without a low sample steps down, then again 180 s later, never below 0",
         1,
         {{0, 1.5, 1.0, 1}, {179, 1.5, 1.0, 1}, {180, 1.5, 1.0, 0, true}, {359, 1.5, 1.0, 0},
          {360, 1.5, 1.0, 0}, {720, 1.5, 1.0, 0}}},
        {"three steps down in 540 s from step 3",
         3,
         {{0, 5.0, 1.0, 3}, {180, 5.0, 1.0, 2, true}, {360, 5.0, 1.04, 1, true}, {540, 5.0, 1.04, 0, true}}},
        {"a low sample restarts the 180 s",
         2,
         {{0, 3.0, 1.0, 2}, {100, 1.0, 0.96, 2}, {279, 3.0, 1.0, 2}, {280, 3.0, 1.0, 1, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferenceStore prefs;
        prefs.setInt(kLiveBufferStepKey, c.startStep);
        LiveBufferController lb(&prefs, 0);
        // The samples of a case share one controller, so each row depends on those before it and
        // their order matters.
        for (const Sample &s : c.samples) {
            SCOPED_TRACE(s.at);
            EXPECT_EQ(lb.sample(s.at * kSecond, s.buffered), s.changed);
            EXPECT_DOUBLE_EQ(lb.speed(), s.speed);
            EXPECT_EQ(lb.step(), s.step);
        }
    }
}

TEST(LiveBuffer, RaiseStopsAtTheTopAndResetsTheSpeed)
{
    LiveBufferController lb(nullptr, 0);
    lb.sample(0, 9.0);
    EXPECT_DOUBLE_EQ(lb.speed(), 1.04);
    // Without a store the step starts at 1, so three raises reach the top. All three use the same
    // time, so no wait is needed between them.
    for (int expected : {2, 3, 4}) {
        EXPECT_TRUE(lb.raise(kSecond));
        EXPECT_EQ(lb.step(), expected);
    }
    EXPECT_FALSE(lb.raise(2 * kSecond));
    EXPECT_DOUBLE_EQ(lb.speed(), 1.0);
    // The sample from 0 s is only two seconds old here, well inside the window, so it is the raise
    // that discarded it and not its age.
    EXPECT_FALSE(lb.minBuffered());
    EXPECT_EQ(lb.stepText(), QStringLiteral("8.0"));
}

MediaTrack track(const QString &id, const QString &lang, const QString &title, const QString &channels = {})
{
    MediaTrack t;
    t.id = id;
    t.language = lang;
    t.title = title;
    t.channels = channels;
    return t;
}

TEST(Tracks, LanguageCodes)
{
    struct Row {
        QString lang, title;
        std::optional<QString> code;
    };
    // Language tags are trimmed, compared without case and cut at a hyphen or underscore, so "
    // pt-BR " gives pt. With an empty tag the title is searched word by word, brackets and digits
    // ending a word: "[VOSTFR] HD" gives fr.
    const Row rows[] = {
        {"fre", "VFF 5.1", "fr"},
        {{}, "vff", "fr"},
        {" pt-BR ", {}, "pt"},
        {"zh_Hant", {}, "zh"},
        {"GER", {}, "de"},
        {"und", "Commentary", std::nullopt},
        {{}, "[VOSTFR] HD", "fr"},
        {{}, "Version française", std::nullopt}, // only the listed words count
        {{}, "Español latino", "es"},
        {{}, "FRANÇAIS", "fr"},
        {{}, "VO", "en"},
        {{}, "Arabe", "ar"},
        {{}, "vf2", "fr"}, // digits separate words
        {{}, {}, std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE((r.lang + QLatin1Char('|') + r.title).toStdString());
        EXPECT_EQ(trackLanguageCode(r.lang, r.title), r.code);
    }
    // Pins the table's size, so adding a language means changing this number too.
    EXPECT_EQ(TrackLanguageTable().size(), 15);
    EXPECT_EQ(trackLanguageName(QStringLiteral("hi")), QStringLiteral("हिन्दी"));
    EXPECT_EQ(trackLanguageName(QStringLiteral("ko")), QStringLiteral("한국어"));
    EXPECT_EQ(trackLanguageName(QStringLiteral("xx")), std::nullopt);
}

TEST(Tracks, Labels)
{
    struct Row {
        MediaTrack t;
        int n;
        bool french;
        QString audio, subtitle;
    };
    // Audio labels join language, title and channels; subtitle labels leave the channels out. A
    // title that only repeats the language is dropped, as "english" beside English, but "vff"
    // stays beside Français. A blank title counts as none, which leaves the numbered fallback, and
    // that is where the french flag shows.
    const Row rows[] = {
        {track("1", "fre", "VFF 5.1", "5.1"), 1, false, "Français · VFF 5.1 · 5.1", "Français · VFF 5.1"},
        {track("1", {}, "vff"), 1, false, "Français · vff", "Français · vff"},
        {track("1", "und", "Commentary", "stereo"), 1, false, "Commentary", "Commentary"},
        {track("2", {}, {}), 2, false, "Track 2", "Track 2"},
        {track("2", {}, "  "), 2, true, "Piste 2", "Piste 2"},
        {track("1", "eng", "english"), 1, false, "English", "English"},
        {track("3", "pt-BR", {}, "stereo"), 3, false, "Português · stereo", "Português"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(audioTrackLabel(r.t, r.n, r.french), r.audio);
        EXPECT_EQ(subtitleTrackLabel(r.t, r.n, r.french), r.subtitle);
    }
    MediaTrack v;
    v.id = QStringLiteral("1");
    v.width = 1920;
    v.height = 1080;
    v.bitrate = 4'500'000;
    v.codec = QStringLiteral("h264");
    EXPECT_EQ(videoTrackLabel(v), QStringLiteral("1080p · 4.5 Mb/s · H264"));
    // The same track loses its fields step by step: without a height the width is shown, without
    // either the id, and a title is used in place of the id.
    v.height = 0;
    v.bitrate = 0;
    v.codec.clear();
    EXPECT_EQ(videoTrackLabel(v), QStringLiteral("1920w"));
    v.width = 0;
    EXPECT_EQ(videoTrackLabel(v), QStringLiteral("1"));
    v.title = QStringLiteral("Main");
    EXPECT_EQ(videoTrackLabel(v), QStringLiteral("Main"));
}

MediaTracks sampleTracks()
{
    MediaTracks tracks;
    // The languages come in opposite order in the two lists, so English is audio 1 but subtitle 4,
    // and a choice made by position would be caught.
    tracks.audio = {track("1", "eng", {}), track("2", "fre", "VFF")};
    tracks.subtitle = {track("3", "fre", {}), track("4", "eng", {})};
    return tracks;
}

TEST(Tracks, AutomaticChoiceOncePerAttempt)
{
    struct Row {
        std::optional<QString> audio, subtitle;
        QStringList selected;
    };
    // A stored language that no track has, such as de, selects nothing, just like no preference;
    // "off" turns subtitles off.
    const Row rows[] = {
        {"fr", "off", {"aid 2", "sid no"}},
        {"en", "en", {"aid 1", "sid 4"}},
        {"de", "de", {}},
        {std::nullopt, std::nullopt, {}},
    };
    for (const Row &r : rows) {
        ControllerHarness h;
        if (r.audio)
            h.prefs.setString(kAudioLanguageKey, *r.audio);
        if (r.subtitle)
            h.prefs.setString(kSubtitleLanguageKey, *r.subtitle);
        h.controller->start(ControllerHarness::live());
        // Drops what start() logged, so that only selections are compared.
        h.fake->log.clear();
        h.fake->reportTracks(sampleTracks());
        // The next attempt reports the selection made: nothing is selected again.
        MediaTracks again = sampleTracks();
        // Copied before the second report, whose list carries no current selection.
        again.currentAudio = h.fake->state().tracks.currentAudio;
        again.currentSubtitle = h.fake->state().tracks.currentSubtitle;
        h.fake->reportTracks(sampleTracks()); // once per attempt
        EXPECT_EQ(h.fake->log, r.selected);
        h.controller->restart();
        h.fake->log.clear();
        h.fake->reportTracks(again);
        EXPECT_EQ(h.fake->log, QStringList());
    }
}

TEST(Tracks, ManualChoicesStoreThePreferences)
{
    ControllerHarness h;
    h.controller->start(h.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv")));
    h.controller->selectAudioTrack(track("2", "fre", "VFF"));
    EXPECT_EQ(h.prefs.getString(kAudioLanguageKey), QStringLiteral("fr"));
    // No language can be read from this track, so the stored fr is removed instead of being left
    // to steer later choices.
    h.controller->selectAudioTrack(track("3", {}, "Director"));
    EXPECT_FALSE(h.prefs.getString(kAudioLanguageKey));
    // The ids "no" and "auto" are not real tracks: "no" is stored as off, while "auto" clears the
    // preference.
    h.controller->selectSubtitleTrack(track("no", {}, {}));
    EXPECT_EQ(h.prefs.getString(kSubtitleLanguageKey), QStringLiteral("off"));
    h.controller->selectSubtitleTrack(track("4", "eng", {}));
    EXPECT_EQ(h.prefs.getString(kSubtitleLanguageKey), QStringLiteral("en"));
    h.controller->selectSubtitleTrack(track("auto", {}, {}));
    EXPECT_FALSE(h.prefs.getString(kSubtitleLanguageKey));
    h.controller->selectVideoTrack(track("auto", {}, {}));
    h.controller->setSpeed(1.5);
    EXPECT_DOUBLE_EQ(h.controller->userSpeed(), 1.5);
    // Five audio and subtitle choices, one video choice and one speed change make seven commands,
    // in call order; taking the tail skips what start() logged.
    EXPECT_EQ(h.fake->log.mid(h.fake->log.size() - 7),
              QStringList({"aid 2", "aid 3", "sid no", "sid 4", "sid auto", "vid auto", "rate 1.5"}));
}

} // namespace
} // namespace telvora::test

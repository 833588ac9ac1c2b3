/*
 * Runs a PlayerController against in-memory services and records what it asks of them. The
 * constructor hands the controller pointers to the harness's own members and callbacks that
 * capture this, so a harness must stay at one address while its controller lives. Tests start a
 * view from live() or film(), drive the player through fake, then read the recorded traces,
 * progress and finished items.
 */
#pragma once
// A controller over the fake player with a manual clock and scheduler.

#include "base/clock.h"
#include "base/preferences.h"
#include "support/fake_media_player.h"
#include "player/player_controller.h"
#include "player/player_memory_mode.h"

#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace telvora::test {

using namespace std::chrono_literals;

struct ProgressCall {
    QString item;
    qint64 position;
    qint64 duration;
    bool operator==(const ProgressCall &) const = default;
};

class ControllerHarness {
public:
    explicit ControllerHarness(PlayerDeviceFlags flags = {}, PlayerMemoryMode *memoryMode = nullptr)
    {
        PlayerServices s;
        s.clock = &clock;
        s.scheduler = &scheduler;
        s.preferences = &prefs;
        s.flags = flags;
        s.memoryMode = memoryMode ? memoryMode : &noMemoryMode;
        s.trace = [this](const QString &name, const std::optional<QString> &detail) {
            traces << (detail ? name + QLatin1Char(' ') + *detail : name);
        };
        s.acquireWakelock = [this](const void *) { ++wakelockHeld; };
        // Sets the count to zero instead of subtracting, so one release ends any number of
        // acquires, while a value above 1 shows repeated acquires.
        s.releaseWakelock = [this](const void *) { wakelockHeld = 0; };
        s.createPlayer = [this, flags](const MediaPlayerConfig &config) {
            auto player = std::make_unique<FakeMediaPlayer>();
            player->native = !flags.useExoPlayer;
            // Copied when the player is created, so a test has to set holdOpen before that.
            player->holdOpen = holdOpen;
            bufferBytes = config.bufferBytes;
            // Ownership goes to the caller; this pointer only observes the newest player and is
            // null until one has been created, so opens() and play() need that first.
            fake = player.get();
            return player;
        };
        controller = std::make_unique<PlayerController>(s);
    }

    static PlayerView live(const QString &url = QStringLiteral("http://tv.example/live/1.ts"))
    {
        PlayerView v;
        v.channel = {QStringLiteral("Channel"), url};
        return v;
    }

    PlayerView film(const QString &item, const QString &url, std::optional<qint64> start = {})
    {
        PlayerView v;
        v.channel = {item, url};
        VodPlayback vod;
        vod.item = item;
        vod.startMicros = start;
        vod.onProgress = [this, item](qint64 p, qint64 d) { progress.push_back({item, p, d}); };
        vod.onFinished = [this, item]() { finished << item; };
        v.vod = vod;
        return v;
    }

    int opens() const { return int(fake->logged(QStringLiteral("open ")).size()); }
    // Plays: the first position report confirms readiness on libmpv.
    void play(qint64 positionMicros = 500'000)
    {
        fake->reportPlaying(true);
        fake->reportPosition(positionMicros);
    }

    ManualClock clock;
    ManualScheduler scheduler{&clock};
    MemoryPreferenceStore prefs;
    PlayerMemoryMode noMemoryMode{false, {}};
    QStringList traces;
    int wakelockHeld = 0;
    bool holdOpen = false;
    qint64 bufferBytes = 0;
    std::vector<ProgressCall> progress;
    QStringList finished;
    FakeMediaPlayer *fake = nullptr;
    // Declared last so that it is destroyed first, while the clock, scheduler and preferences it
    // points to still exist.
    std::unique_ptr<PlayerController> controller;
};

} // namespace telvora::test

#pragma once
// What a player controller takes from the rest of the program: device flags, delays, the
// clock, scheduler, preferences, trace and wakelock, and how its media player is made.

#include "base/scheduler.h"
#include "player/media_player.h"

#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace telvora {

class Clock;
class PlayerMemoryMode;
class PreferenceStore;
class BinaryMessenger;

struct PlayerDeviceFlags {
    bool isTvDevice = false;
    bool isConstrainedDevice = false;
    bool useExoPlayer = false;
};

// Every delay of the controller; tests shorten them.
struct PlayerTimings {
    using ms = std::chrono::milliseconds;
    ms liveStartWatchdog{20'000};
    ms vodStartWatchdog{45'000};
    std::array<ms, 3> retryPauses{ms(1'000), ms(3'000), ms(8'000)};
    ms stall{20'000};
    ms pictureWait{3'000};
    ms autoHide{3'000};
    ms autoHideTv{6'000};
    ms tick{60'000};
    qint64 progressIntervalMicros = 10'000'000;
    qint64 sampleIntervalMicros = 1'000'000;
};

// What the controller takes from the rest of the program; empty members fall back to the
// process's services (clock, scheduler, libmpv player, memory mode) or do nothing.
struct PlayerServices {
    const Clock *clock = nullptr;
    Scheduler *scheduler = nullptr;
    PreferenceStore *preferences = nullptr;
    PlayerDeviceFlags flags;
    PlayerTimings timings;
    std::function<void(const QString &name, const std::optional<QString> &detail)> trace;
    std::function<void(const void *holder)> acquireWakelock;
    std::function<void(const void *holder)> releaseWakelock;
    std::function<std::unique_ptr<MediaPlayer>(const MediaPlayerConfig &)> createPlayer;
    // The native end the bridge talks to when the controller uses it (flags.useExoPlayer);
    // none: this process's own end over libmpv.
    BinaryMessenger *bridgeMessenger = nullptr;
    PlayerMemoryMode *memoryMode = nullptr;
    QString videoOutput = QStringLiteral("libmpv");
    QString audioOutput;
};

// The services of this run: the app's clock, scheduler, preference store (when open), device
// flags, trace events and wakelock.
PlayerServices appPlayerServices();

} // namespace telvora

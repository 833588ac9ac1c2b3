#pragma once
// The start-up sequence: everything that must exist before the first screen, in its order.
// Each step is a replaceable service so that tests can follow the order with fakes.

#include <QElapsedTimer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace telvora {

class AppRootState;
class PlaylistService;

inline constexpr int kMaintenanceDelayMs = 15'000;
inline constexpr int kLogoPruneDelayMs = 20'000;

struct StartupServices {
    // Records the last pointer-down of the application for the tap check.
    std::function<void()> registerTapTracker;
    // Opens the preference store and the catalogue database (its pending result is step 4's).
    std::function<QCoro::Task<void>()> openStorage;
    std::function<QCoro::Task<void>()> loadSecureStore;
    std::function<QCoro::Task<void>()> detectDevice;
    std::function<void()> initMediaBackend;
    std::function<void()> forceTraditionalFocusHighlight;
    // Byte limit first, then the entry limit (a negative entry limit leaves the default).
    std::function<void(qint64 bytes, int entries)> setImageCacheLimits;
    std::function<QCoro::Task<void>(PlaylistService &)> migrateLegacyPlaylist;
    // Attaches the root and calls back once its first frame is on screen.
    std::function<void(std::function<void()> firstFrame)> runAppRoot;
    std::function<QCoro::Task<void>()> startupMaintenance;
    std::function<QCoro::Task<void>()> pruneLogoCache;
    std::function<void(const QString &name, const QString &detail)> trace;
    // Delayed jobs; the real one uses the app scheduler.
    std::function<void(int delayMs, std::function<void()> job)> later;
};

// The services of the real application (the root state, QML frame, stores, libmpv).
StartupServices appStartupServices();

// Runs the steps in order; a failure of storage, the media back-end or the migration ends it
// before the root is attached (and the delayed jobs are never started).
QCoro::Task<void> runStartupSequence(StartupServices services);

// The root state of the run, once attached.
AppRootState *appRootState();

// Ends the root of the run, with its holders, its window and the jobs set for later; the
// application's quit does the same.
void endAppRoot();

} // namespace telvora

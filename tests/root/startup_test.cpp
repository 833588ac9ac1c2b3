/*
 * Runs the startup sequence over services that only note their names, then compares the notes with
 * the expected order. The sequence hands its first-frame callback to runAppRoot and its background
 * jobs to later; the recorder keeps both, so a test calls them when it chooses. One test instead
 * uses the program's own delayed-job service with a real timer.
 */
#include "base/errors.h"
#include "base/platform_services.h"
#include "root/startup.h"
#include "support/async.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::runTask;

namespace {

// The services capture this, so a Recorder must stay in place and outlive every service and stored
// job made from it.
struct Recorder {
    QStringList steps;
    std::vector<std::pair<int, std::function<void()>>> delayed;
    std::function<void()> firstFrame;

    StartupServices services(bool failMaintenance = false)
    {
        StartupServices s;
        s.registerTapTracker = [this] { steps << "tap"; };
        s.openStorage = [this]() -> QCoro::Task<void> {
            steps << "storage";
            co_return;
        };
        s.loadSecureStore = [this]() -> QCoro::Task<void> {
            steps << "secure";
            co_return;
        };
        s.detectDevice = [this]() -> QCoro::Task<void> {
            steps << "detect";
            co_return;
        };
        s.initMediaBackend = [this] { steps << "media"; };
        s.forceTraditionalFocusHighlight = [this] { steps << "focus"; };
        s.setImageCacheLimits = [this](qint64 bytes, int entries) {
            steps << QStringLiteral("limits %1 %2").arg(bytes).arg(entries);
        };
        s.migrateLegacyPlaylist = [this](PlaylistService &) -> QCoro::Task<void> {
            steps << "migrate";
            co_return;
        };
        s.runAppRoot = [this](std::function<void()> frame) {
            steps << "root";
            firstFrame = std::move(frame);
        };
        // The step is noted before the throw, so a failed run still shows that maintenance was
        // reached.
        s.startupMaintenance = [this, failMaintenance]() -> QCoro::Task<void> {
            steps << "maintenance";
            if (failMaintenance)
                throw StateError(QStringLiteral("repair failed"));
            co_return;
        };
        s.pruneLogoCache = [this]() -> QCoro::Task<void> {
            steps << "prune";
            co_return;
        };
        s.trace = [this](const QString &name, const QString &detail) {
            // A measured time differs from run to run, so only its unit is kept: "first frame"
            // with "12 ms" is noted as "first frame: ms".
            steps << name + QStringLiteral(": ") + (detail.endsWith(QLatin1String(" ms")) ? QStringLiteral("ms") : detail);
        };
        // Jobs are stored with their delay and never timed, so no test waits the 15 or 20 seconds.
        s.later = [this](int delayMs, std::function<void()> job) { delayed.emplace_back(delayMs, std::move(job)); };
        return s;
    }
};

} // namespace

TEST(StartupSequence, StepsRunInOrder)
{
    struct Case {
        DeviceFlags flags;
        QStringList steps;
    };
    // The first flag puts the focus step in place of the media back-end. Either of the first two
    // flags halves the image cache from 80 MiB (83886080 bytes) to 40 MiB (41943040) and changes
    // the entry limit from -1 to 300.
    const Case cases[] = {
        {DeviceFlags{}, {"tap", "storage", "secure", "detect", "media", "limits 83886080 -1", "migrate", "root"}},
        {DeviceFlags{false, true, false}, {"tap", "storage", "secure", "detect", "media", "limits 41943040 300", "migrate", "root"}},
        {DeviceFlags{true, false, false}, {"tap", "storage", "secure", "detect", "focus", "limits 41943040 300", "migrate", "root"}},
    };
    for (const Case &c : cases) {
        // The flags are global, not part of the services, so they are set before each run and put
        // back to the defaults after the last.
        setDeviceFlagsForTests(c.flags);
        Recorder recorder;
        runTask(runStartupSequence(recorder.services()));
        EXPECT_EQ(recorder.steps, c.steps);
        ASSERT_TRUE(recorder.firstFrame);
        recorder.firstFrame();
        EXPECT_EQ(recorder.steps.last(), QStringLiteral("first frame: ms"));
        ASSERT_EQ(recorder.delayed.size(), 2u);
        EXPECT_EQ(recorder.delayed[0].first, 15'000);
        EXPECT_EQ(recorder.delayed[1].first, 20'000);
    }
    setDeviceFlagsForTests(DeviceFlags{});
}

TEST(StartupSequence, AFailingMaintenanceDoesNotStopThePrune)
{
    Recorder recorder;
    runTask(runStartupSequence(recorder.services(true)));
    ASSERT_EQ(recorder.delayed.size(), 2u);
    // A job returns nothing, so the maintenance error has to end inside it; here it would
    // otherwise reach the caller.
    EXPECT_NO_THROW(recorder.delayed[0].second());
    recorder.delayed[1].second();
    EXPECT_TRUE(telvora::test::pumpUntil([&] { return recorder.steps.contains(QStringLiteral("prune")); }));
    EXPECT_TRUE(recorder.steps.contains(QStringLiteral("maintenance")));
}

TEST(StartupSequence, TheProgramsDelayedJobsRunThoughNobodyHoldsThem)
{
    // The maintenance and the logo prune are handed over and forgotten.
    bool ran = false;
    // The services object is a temporary, gone at the end of this statement, so the job must run
    // without it.
    appStartupServices().later(20, [&ran] { ran = true; });
    EXPECT_TRUE(telvora::test::pumpUntil([&] { return ran; }));
}

TEST(StartupSequence, AFailedStorageOrMediaBackEndEndsItBeforeTheRoot)
{
    for (const bool storageFails : {true, false}) {
        SCOPED_TRACE(storageFails ? "storage" : "media back-end");
        Recorder recorder;
        StartupServices s = recorder.services();
        if (storageFails) {
            // The co_return is never reached but makes the lambda a coroutine, so the error
            // travels in the task and appears when it is awaited, as with a real failure.
            s.openStorage = []() -> QCoro::Task<void> {
                throw DatabaseError(QStringLiteral("disk I/O error"), 10);
                co_return;
            };
        } else {
            // This case needs the default flags: with the first one set the sequence skips the
            // media back-end, and nothing would fail.
            s.initMediaBackend = [] { throw StateError(QStringLiteral("libmpv could not be started.")); };
        }
        EXPECT_ANY_THROW(runTask(runStartupSequence(s)));
        EXPECT_FALSE(recorder.steps.contains(QStringLiteral("migrate")));
        EXPECT_FALSE(recorder.steps.contains(QStringLiteral("root")));
        // The background jobs must not be scheduled either when startup fails.
        EXPECT_TRUE(recorder.delayed.empty());
    }
}

#include "base/memory_pressure.h"
#include "base/platform_services.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

namespace telvora {
namespace {

class RecordingWakelock final : public WakelockPlatform {
public:
    std::vector<bool> calls;
    void setScreenAwake(bool on) override { calls.push_back(on); }
};

// The platform is registered by pointer and is a member of the fixture, so TearDown must
// unregister it before the fixture is destroyed.
class Wakelock : public ::testing::Test {
protected:
    void SetUp() override { setWakelockPlatform(&platform); }
    void TearDown() override
    {
        clearWakelockHoldersForTests();
        setWakelockPlatform(nullptr);
    }
    RecordingWakelock platform;
};

TEST_F(Wakelock, PlatformIsToldOnlyWhenMembershipChanges)
{
    int root = 0;
    int player = 0;
    struct Step {
        bool acquire;
        const void *holder;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::vector<bool> calls;
    };
    // The platform hears whether somebody still holds the lock, not what changed: when root leaves
    // while player stays, the call is true again. Holders form a set, so acquiring twice needs
    // only one release, and a repeated acquire or an unknown release makes no call.
    const Case cases[] = {
        {"acquire", {{true, &root}}, {true}},
        {"same holder twice, released once", {{true, &root}, {true, &root}, {false, &root}}, {true, false}},
        {"release of a stranger", {{false, &root}}, {}},
        {"two holders", {{true, &root}, {true, &player}, {false, &root}, {false, &player}}, {true, true, true, false}},
        {"second release", {{true, &player}, {false, &player}, {false, &player}}, {true, false}},
    };
    for (const Case &c : cases) {
        platform.calls.clear();
        // The first case ends with root still held, so the set is emptied before the next one.
        // Emptying it adds no call, or the comparison below would fail.
        clearWakelockHoldersForTests();
        for (const Step &step : c.steps) {
            if (step.acquire)
                acquireWakelock(step.holder);
            else
                releaseWakelock(step.holder);
        }
        EXPECT_EQ(platform.calls, c.calls) << c.name;
    }
}

TEST_F(Wakelock, ApplyFollowsTheSet)
{
    int player = 0;
    applyWakelock();
    acquireWakelock(&player);
    applyWakelock();
    // Applying reports the current state even if nothing changed: false for the empty set, true
    // from the acquire, then true once more.
    EXPECT_EQ(platform.calls, (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(wakelockHeldBy(&player));
}

TEST(ModeChangeListeners, CalledInOrderUntilRemoved)
{
    std::vector<int> calls;
    const ModeChangeListenerId first = addModeChangeListener([&] { calls.push_back(1); });
    // Declared before the listener so that the lambda can capture it by reference; it reads the
    // real id only when it runs, after the assignment.
    ModeChangeListenerId second = 0;
    second = addModeChangeListener([&] {
        calls.push_back(2);
        removeModeChangeListener(second); // a listener may leave while the round runs
    });
    const ModeChangeListenerId third = addModeChangeListener([&] { calls.push_back(3); });

    notifyModeChangeListeners();
    notifyModeChangeListeners();
    // Listener 3 is still called in the round in which 2 leaves, so a removal must not make the
    // running round skip its successor.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 1, 3}));

    removeModeChangeListener(first);
    removeModeChangeListener(third);
    EXPECT_EQ(modeChangeListenerCount(), 0);
}

TEST(DeviceFlags, OffUnlessATestSetsThem)
{
    EXPECT_EQ(deviceFlags(), DeviceFlags{});
    setDeviceFlagsForTests(DeviceFlags{.isTvDevice = true});
    EXPECT_TRUE(deviceFlags().isTvDevice);
    // The flags are global, so the defaults are restored for tests that run later.
    setDeviceFlagsForTests(DeviceFlags{});
}

TEST(TraceEvent, WritesNameAndDetailAtDebugToTheTraceCategory)
{
    test::LogCapture log;
    traceEvent(QStringLiteral("player.ready"), QStringLiteral("1920x1080"));
    traceEvent(QStringLiteral("background"));
    const auto trace = log.in(QStringLiteral("telvora.trace"));
    ASSERT_EQ(trace.size(), 2);
    EXPECT_EQ(trace[0].type, QtDebugMsg);
    EXPECT_EQ(trace[0].message, QStringLiteral("player.ready 1920x1080"));
    // Without a detail the message is the bare name, with no space after it.
    EXPECT_EQ(trace[1].message, QStringLiteral("background"));
}

TEST(MemoryPressureWatch, TheKernelAcceptsItsTriggerWhereItHasOne)
{
    if (!QFile::exists(QStringLiteral("/proc/pressure/memory")))
        GTEST_SKIP() << "no pressure-stall information on this system";
    // A trigger is registered by writing to this file, so it is opened for writing too; existing
    // is not enough.
    QFile probe(QStringLiteral("/proc/pressure/memory"));
    if (!probe.open(QIODevice::ReadWrite))
        GTEST_SKIP() << "the pressure file is read-only here";
    probe.close();
    // A malformed trigger is refused with EINVAL: the watch would then never report.
    const MemoryPressureWatch watch(nullptr);
    EXPECT_TRUE(watch.watching());
}

TEST(MemoryPressureWatch, WithoutTheFileItWatchesNothing)
{
    const MemoryPressureWatch watch(QStringLiteral("/nonexistent/pressure/memory"), nullptr);
    EXPECT_FALSE(watch.watching());
}

} // namespace
} // namespace telvora

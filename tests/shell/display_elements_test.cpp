#include "base/clock.h"
#include "base/errors.h"
#include "base/scheduler.h"
#include "shell/ui/display_elements.h"
#include "shell/ui/fullscreen_request.h"
#include "shell/ui/logo.h"
#include "shell/ui/minute_clock.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace telvora;
using telvora::test::runTask;

TEST(FormatDuration, Table)
{
    // Input is in microseconds: 3'725'000'000 is 3725 s, or 1 h, 2 min and 5 s. Fractions are cut,
    // not rounded, so 3599.9 s stays 59:59 and 999'999 gives 00:00. The hour part appears only
    // when there is one and is not padded; negative input counts as zero.
    const std::pair<qint64, const char *> cases[] = {
        {65'000'000, "01:05"},          {3'725'000'000LL, "1:02:05"}, {0, "00:00"},
        {3'599'900'000LL, "59:59"},     {36'000'000'000LL, "10:00:00"}, {999'999, "00:00"},
        {-5'000'000, "00:00"},
    };
    for (const auto &[micros, text] : cases)
        EXPECT_EQ(formatDuration(micros), QString::fromUtf8(text)) << micros;
}

TEST(AnimatedLogo, SegmentsAtProgress)
{
    auto length = [](const QLineF &l) { return l.length(); };
    const QLineF leftLeg(QPointF(50, 16), QPointF(14, 86));
    const QLineF rightLeg(QPointF(50, 16), QPointF(86, 86));

    const AnimatedLogoFrame quarter = animatedLogoFrame(0.25);
    ASSERT_EQ(quarter.strokes.size(), 2u); // whole left leg, two thirds of the right one
    EXPECT_NEAR(length(quarter.strokes[0]), leftLeg.length(), 1e-6);
    // The three strokes share the first 0.45 of the cycle, 0.15 each. At 0.25 that makes 3 * 0.25
    // / 0.45 = 1.67 strokes: the first is complete and the second has 0.67 of its length.
    EXPECT_NEAR(length(quarter.strokes[1]) / rightLeg.length(), 3 * (0.25 / 0.45) - 1, 1e-6);
    EXPECT_TRUE(quarter.frame.empty());
    EXPECT_FALSE(quarter.filled);

    const AnimatedLogoFrame framing = animatedLogoFrame(0.55);
    EXPECT_EQ(framing.strokes.size(), 3u);
    ASSERT_EQ(framing.frame.size(), 2u); // half of the frame: two sides
    EXPECT_NEAR(framing.frame[1].length(), 96, 1e-6);

    EXPECT_EQ(animatedLogoFrame(0.65).frame.size(), 4u);
    EXPECT_TRUE(animatedLogoFrame(0.8).filled);
    const AnimatedLogoFrame cleared = animatedLogoFrame(0.95);
    EXPECT_TRUE(cleared.strokes.empty());
    EXPECT_TRUE(cleared.frame.empty());
    EXPECT_FALSE(cleared.filled);
    EXPECT_TRUE(animatedLogoFrame(0).strokes.empty());
}

TEST(MinuteClock, TicksOnlyWhileListenedTo)
{
    ManualClock clock;
    ManualScheduler scheduler(&clock);
    // The instance is shared by the whole process, so the manual clock and scheduler must be in
    // place before the first listener starts its timer.
    setAppClock(&clock);
    setAppScheduler(&scheduler);
    MinuteClock &minutes = MinuteClock::instance();

    minutes.addListener();
    const QDateTime first = minutes.value();
    EXPECT_EQ(first.toMSecsSinceEpoch(), clock.nowMillis());
    minutes.addListener();
    EXPECT_EQ(scheduler.pendingCount(), 1); // one timer for both
    scheduler.advance(std::chrono::seconds(60));
    EXPECT_EQ(minutes.value().toMSecsSinceEpoch(), first.toMSecsSinceEpoch() + 60'000);
    // Listeners are counted: the first removal leaves one, and only the second stops the ticking.
    minutes.removeListener();
    EXPECT_TRUE(minutes.ticking());
    minutes.removeListener();
    EXPECT_FALSE(minutes.ticking());
    // With nobody listening the value stays at +60 s while the clock moves on to +150 s; the next
    // listener then brings it up to date without waiting for a tick.
    scheduler.advance(std::chrono::seconds(90));
    EXPECT_EQ(minutes.value().toMSecsSinceEpoch(), first.toMSecsSinceEpoch() + 60'000);
    minutes.addListener(); // set to now at once
    EXPECT_EQ(minutes.value().toMSecsSinceEpoch(), clock.nowMillis());
    minutes.removeListener();

    setAppScheduler(nullptr);
    setAppClock(nullptr);
}

TEST(FullscreenRequest, TakeGivesTrueOnce)
{
    FullscreenRequest request;
    EXPECT_FALSE(request.take());
    request.trigger();
    // Two triggers before a take leave one pending request, not two.
    request.trigger();
    EXPECT_TRUE(request.take());
    EXPECT_FALSE(request.take());
}

TEST(OpenExternalUrl, OnlyWebAddresses)
{
    QList<QUrl> opened;
    setExternalLauncherForTests([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    runTask(openExternalUrl(QStringLiteral("https://accounts.example/privacy")));
    // Each address is refused with an error before it gets to the launcher, which is why the list
    // still holds one entry afterwards.
    for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "not a url", ""})
        EXPECT_THROW(runTask(openExternalUrl(QString::fromUtf8(bad))), ArgumentError) << bad;
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), QStringLiteral("accounts.example"));
    // The recorder refers to the local list, so it is taken out before the list is destroyed.
    setExternalLauncherForTests({});
}

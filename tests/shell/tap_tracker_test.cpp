/*
 * Feeds synthetic Qt touch and mouse events to a bare window and checks what the process-wide
 * TapTracker remembers of the latest pointer-down: its kind, id, global position and time. The
 * free functions isTapRelease and recentPointerDown answer from that memory, so a press has to be
 * delivered before they can say yes. Time comes from a manual clock, which makes the age limits
 * exact to the microsecond. The tracker is shared by the tests here, hence the reset before and
 * after each one.
 */
#include "base/clock.h"
#include "shell/ui/tap_tracker.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

class TapTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAppClock(&clock);
        // The first expectations of two tests rely on an empty tracker, so a press left by an
        // earlier test must be gone.
        TapTracker::instance().resetForTests();
        TapTracker::registerGlobal();
    }
    void TearDown() override
    {
        TapTracker::instance().resetForTests();
        // The clock is a member of the fixture, so the global pointer to it is cleared before the
        // fixture is destroyed.
        setAppClock(nullptr);
    }

    void touch(QEvent::Type type, QList<QEventPoint> points)
    {
        QTouchEvent event(type, &touchScreen, Qt::NoModifier, points);
        // sendEvent delivers before it returns, so expectations can follow a call to touch at
        // once.
        QCoreApplication::sendEvent(&window, &event);
    }

    ManualClock clock;
    QWindow window;
    QPointingDevice touchScreen{QStringLiteral("test touch"), 4711, QInputDevice::DeviceType::TouchScreen,
                                QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0};
};

// Scene and global position are the same here; the mouse press at (5, 5) in the window and (40,
// 50) globally is what tells the two apart.
QEventPoint point(int id, QEventPoint::State state, QPointF global)
{
    return QEventPoint(id, state, global, global);
}

} // namespace

TEST_F(TapTrackerTest, ReleaseIsATapOnlyForThePointerNearWhereItWentDown)
{
    EXPECT_FALSE(isTapRelease(7, QPointF(100, 100))) << "nothing recorded yet";
    touch(QEvent::TouchBegin, {point(7, QEventPoint::State::Pressed, QPointF(100, 100))});
    ASSERT_TRUE(TapTracker::instance().hasPointerDown());

    struct Case {
        int id;
        QPointF at;
        bool tap;
    };
    // The limit is a straight-line distance strictly under 18: (112, 112) is about 16.97 away and
    // passes, (113, 113) about 18.38 and fails, and exactly 18 fails too. Pointer 8 fails at
    // distance 0 because its id never went down.
    const Case cases[] = {
        {7, {100, 100}, true}, {7, {117.9, 100}, true}, {7, {118, 100}, false}, {7, {100, 82.1}, true},
        {7, {112, 112}, true}, {7, {113, 113}, false}, {8, {100, 100}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isTapRelease(c.id, c.at), c.tap) << c.id << " " << c.at.x() << "," << c.at.y();

    // The event form reads the released point.
    QTouchEvent up(QEvent::TouchEnd, &touchScreen, Qt::NoModifier,
                   {point(9, QEventPoint::State::Stationary, QPointF(300, 300)),
                    point(7, QEventPoint::State::Released, QPointF(110, 100))});
    // The released point is second in the list and 10 away from its press, so reading the first
    // point, the unknown 9, would give false.
    EXPECT_TRUE(isTapRelease(up));
}

TEST_F(TapTrackerTest, RecordsEveryPointerDownOfAWindowAndNothingElse)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(40, 50), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    const TapTracker &tracker = TapTracker::instance();
    EXPECT_EQ(tracker.lastPointerKind(), QInputDevice::DeviceType::Mouse);
    EXPECT_EQ(tracker.lastPointerDownPosition(), QPointF(40, 50));
    EXPECT_EQ(tracker.lastPointerDownTime(), clock.nowMicros());

    // Moves and releases are not pointer-downs.
    QMouseEvent move(QEvent::MouseMove, QPointF(9, 9), QPointF(9, 9), QPointF(90, 90), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    EXPECT_EQ(tracker.lastPointerDownPosition(), QPointF(40, 50));

    // A second finger joining a running touch is a pointer-down of its own.
    clock.advanceMillis(30);
    // The new finger comes in an update, not a begin, and behind a stationary point, so the state
    // of each point has to be looked at.
    touch(QEvent::TouchUpdate, {point(1, QEventPoint::State::Stationary, QPointF(10, 10)),
                                point(2, QEventPoint::State::Pressed, QPointF(200, 20))});
    EXPECT_EQ(tracker.lastPointerKind(), QInputDevice::DeviceType::TouchScreen);
    EXPECT_EQ(tracker.lastPointerId(), 2);
    EXPECT_EQ(tracker.lastPointerDownPosition(), QPointF(200, 20));
    EXPECT_EQ(tracker.lastPointerDownTime(), clock.nowMicros());

    // Only what reaches a window counts, so a press handed on to an item is not recorded twice.
    QObject item;
    QMouseEvent handedOn(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&item, &handedOn);
    EXPECT_EQ(tracker.lastPointerDownPosition(), QPointF(200, 20));
}

TEST_F(TapTrackerTest, RecentPointerDownLastsUnder800Milliseconds)
{
    EXPECT_FALSE(recentPointerDown());
    touch(QEvent::TouchBegin, {point(1, QEventPoint::State::Pressed, QPointF(1, 1))});
    EXPECT_TRUE(recentPointerDown());
    // One microsecond short of 800 ms still counts as recent; the next microsecond reaches 800,000
    // and does not.
    clock.advanceMicros(799'999);
    EXPECT_TRUE(recentPointerDown());
    clock.advanceMicros(1);
    EXPECT_FALSE(recentPointerDown());
}

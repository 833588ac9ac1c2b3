/*
 * Remembers the latest pointer press seen by any window of the application and answers questions
 * about it. An event filter on the application object feeds onPointer(), which overwrites the
 * single record; the free functions compare the current time or a release with that record. A
 * release does not clear it, so it can still be matched afterwards.
 */
#include "shell/ui/tap_tracker.h"

#include "base/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineF>
#include <QPointerEvent>

namespace telvora {

TapTracker &TapTracker::instance()
{
    static TapTracker *tracker = new TapTracker;
    return *tracker;
}

void TapTracker::registerGlobal()
{
    static bool registered = false;
    // A call made before the application object exists leaves the flag unset, so a later call can
    // still install the filter.
    if (registered || !QCoreApplication::instance())
        return;
    registered = true;
    QCoreApplication::instance()->installEventFilter(&instance());
}

void TapTracker::onPointer(const QPointerEvent &event)
{
    const QEventPoint *down = nullptr;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TabletPress:
        if (event.pointCount() > 0)
            down = &event.points().first();
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        // A finger added to a running touch is a pointer-down of its own.
        for (const QEventPoint &point : event.points()) {
            // The loop goes on after a match, so when several fingers land in one event the last
            // of them is recorded.
            if (point.state() == QEventPoint::State::Pressed)
                down = &point;
        }
        break;
    default:
        break;
    }
    // Moves, releases and other events leave the earlier record untouched.
    if (!down)
        return;
    m_hasDown = true;
    m_kind = event.device() ? event.device()->type() : QInputDevice::DeviceType::Unknown;
    m_downMicros = appClock().nowMicros();
    m_pointerId = down->id();
    m_downPosition = down->globalPosition();
}

void TapTracker::resetForTests()
{
    m_hasDown = false;
    m_kind = QInputDevice::DeviceType::Unknown;
    m_downMicros = 0;
    m_pointerId = -1;
    m_downPosition = {};
}

bool TapTracker::eventFilter(QObject *watched, QEvent *event)
{
    // Windows only: the scene hands the same event on to its items, which would record it again.
    if (watched->isWindowType() && event->isPointerEvent())
        onPointer(*static_cast<QPointerEvent *>(event));
    // False lets the event continue to its receiver; the tracker only observes.
    return false;
}

bool recentPointerDown()
{
    const TapTracker &tracker = TapTracker::instance();
    // The flag is needed because the stored time starts at 0, which is no press. The limit is
    // exclusive: exactly 800,000 microseconds is no longer recent.
    return tracker.hasPointerDown() && appClock().nowMicros() - tracker.lastPointerDownTime() < kRecentPointerDownMicros;
}

bool isTapRelease(int pointerId, QPointF globalPosition)
{
    const TapTracker &tracker = TapTracker::instance();
    // A release 12 pixels across and 9 down from the press is 15 away and counts; one exactly 18
    // away does not.
    return tracker.hasPointerDown() && pointerId == tracker.lastPointerId()
        && QLineF(globalPosition, tracker.lastPointerDownPosition()).length() < kTapSlopPixels;
}

bool isTapRelease(const QPointerEvent &event)
{
    if (event.pointCount() == 0)
        return false;
    const QEventPoint *up = &event.points().first();
    for (const QEventPoint &point : event.points()) {
        if (point.state() == QEventPoint::State::Released) {
            up = &point;
            break;
        }
    }
    return isTapRelease(up->id(), up->globalPosition());
}

} // namespace telvora

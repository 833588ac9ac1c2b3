#pragma once
// The last pointer-down of the whole application, so that other rules can tell a real tap from a
// drag and know that the user has just touched or clicked the screen.

#include <QInputDevice>
#include <QObject>
#include <QPointF>

class QPointerEvent;

namespace telvora {

inline constexpr qint64 kRecentPointerDownMicros = 800'000;
inline constexpr qreal kTapSlopPixels = 18.0;

class TapTracker : public QObject {
    Q_OBJECT

public:
    static TapTracker &instance();

    // Watches every pointer event of the application; once per run (later calls do nothing).
    static void registerGlobal();

    // Records a pointer-down (mouse press, touch point pressed, tablet press); other events are
    // not looked at.
    void onPointer(const QPointerEvent &event);

    bool hasPointerDown() const { return m_hasDown; }
    QInputDevice::DeviceType lastPointerKind() const { return m_kind; }
    // Microseconds of the app clock.
    qint64 lastPointerDownTime() const { return m_downMicros; }
    int lastPointerId() const { return m_pointerId; }
    // Global position, logical pixels.
    QPointF lastPointerDownPosition() const { return m_downPosition; }

    void resetForTests();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TapTracker() = default;

    bool m_hasDown = false;
    QInputDevice::DeviceType m_kind = QInputDevice::DeviceType::Unknown;
    qint64 m_downMicros = 0;
    int m_pointerId = -1;
    QPointF m_downPosition;
};

// A pointer-down was recorded less than 800 ms ago.
bool recentPointerDown();

// The release of the recorded pointer less than 18 logical pixels from where it went down.
bool isTapRelease(int pointerId, QPointF globalPosition);
// The same for a pointer-up event (its released point; the first point when none is marked).
bool isTapRelease(const QPointerEvent &event);

} // namespace telvora

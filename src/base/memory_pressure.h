#pragma once
// The system's report of memory pressure. On Linux a pressure-stall trigger on
// /proc/pressure/memory: the kernel wakes us when tasks stalled on memory for 150 ms within a
// 2-second window. Where the file is missing or refuses the trigger, nothing is ever reported.

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace telvora {

class MemoryPressureWatch : public QObject {
    Q_OBJECT
public:
    explicit MemoryPressureWatch(QObject *parent)
        : MemoryPressureWatch(QStringLiteral("/proc/pressure/memory"), parent)
    {
    }
    MemoryPressureWatch(const QString &path, QObject *parent);
    ~MemoryPressureWatch() override;

    // Whether the trigger is installed, so that a pressure can be reported at all.
    bool watching() const { return m_fd >= 0; }

Q_SIGNALS:
    // At most once per window while the pressure lasts.
    void pressure();

private:
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace telvora

#pragma once
// The clock the screens show the time of day by.

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace telvora {

// A clock that ticks once a minute while something listens; one for the whole process.
class MinuteClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per run")
    Q_PROPERTY(QDateTime value READ value NOTIFY valueChanged)

public:
    static MinuteClock &instance();

    QDateTime value() const { return m_value; }
    int listeners() const { return m_listeners; }
    bool ticking() const;

    // The first listener sets the value to now and starts the 60-second ticks; the last one to
    // go stops them.
    Q_INVOKABLE void addListener();
    Q_INVOKABLE void removeListener();

Q_SIGNALS:
    void valueChanged();

private:
    MinuteClock();
    void setNow();
    void scheduleTick();

    QDateTime m_value;
    int m_listeners = 0;
    struct Tick;
    std::shared_ptr<Tick> m_tick;
};

} // namespace telvora

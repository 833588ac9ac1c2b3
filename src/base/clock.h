#pragma once
// Every time and limit is read from an injectable clock, so that tests never wait for real.

#include <QtGlobal>

namespace telvora {

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since the epoch.
    virtual qint64 nowMicros() const = 0;
    qint64 nowMillis() const;
};

class SystemClock final : public Clock {
public:
    qint64 nowMicros() const override;
};

// A clock that moves only when told; for tests and tools.
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 startMicros = 1'700'000'000'000'000) : m_now(startMicros) {}
    qint64 nowMicros() const override { return m_now; }
    void setMicros(qint64 micros) { m_now = micros; }
    void advanceMicros(qint64 micros) { m_now += micros; }
    void advanceMillis(qint64 millis) { m_now += millis * 1000; }
    void advanceSeconds(qint64 seconds) { m_now += seconds * 1'000'000; }

private:
    qint64 m_now;
};

// The process-wide clock; the system clock unless a test installed another one.
Clock &appClock();
// Installs a clock (not owned); nullptr restores the system clock.
void setAppClock(Clock *clock);

// Floors microseconds to milliseconds (towards minus infinity, unlike integer division).
constexpr qint64 floorMicrosToMillis(qint64 micros)
{
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

} // namespace telvora

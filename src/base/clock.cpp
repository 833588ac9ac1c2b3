#include "base/clock.h"

#include <chrono>

namespace telvora {

qint64 Clock::nowMillis() const
{
    return floorMicrosToMillis(nowMicros());
}

qint64 SystemClock::nowMicros() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {
Clock *installedClock = nullptr;
} // namespace

Clock &appClock()
{
    // Never destroyed: a worker still finishing while the process exits reads the time too.
    static SystemClock *const systemClock = new SystemClock;
    return installedClock ? *installedClock : *systemClock;
}

void setAppClock(Clock *clock)
{
    installedClock = clock;
}

} // namespace telvora

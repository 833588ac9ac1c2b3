#pragma once
// Times of records are microseconds since the epoch (the unit of the app clock); the database
// and the JSON forms carry whole milliseconds, floored toward minus infinity.

#include "base/clock.h"

#include <QtGlobal>

namespace telvora {

// The widest millisecond value a stored time may have, either sign.
inline constexpr qint64 kMaxStoredMillis = 8'640'000'000'000'000;

constexpr qint64 storedMillisOf(qint64 micros)
{
    return floorMicrosToMillis(micros);
}

// A stored millisecond value as microseconds; outside +/- kMaxStoredMillis a range error.
qint64 microsOfStoredMillis(qint64 millis);

} // namespace telvora

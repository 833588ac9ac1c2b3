#pragma once
// What the programme panel, the caption and the now-and-next line show of a channel's
// programme list at a given time. Times are microseconds since the epoch.

#include "catalogue/programme.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace telvora {

// How far ahead the panel lists programmes.
inline constexpr qint64 kUpcomingWindowMicros = 24LL * 3600 * 1'000'000;

struct ProgrammeSplit {
    // The first programme of the list that is on at the time; null when none is.
    ProgrammePtr current;
    // In list order, those starting after the time and before it plus kUpcomingWindowMicros.
    std::vector<ProgrammePtr> upcoming;
};
ProgrammeSplit splitProgrammes(const std::vector<ProgrammePtr> &programmes, qint64 at);

// The first programme of the list on at the time, or null.
ProgrammePtr programmeOnAt(const std::vector<ProgrammePtr> &programmes, qint64 at);

// Among the programmes starting at or after current's stop, the earliest by start (the first
// of equals in list order); null when there is none.
ProgrammePtr programmeAfter(const std::vector<ProgrammePtr> &programmes, const Programme &current);

// The header put before an upcoming row starting at `start` when its local day differs from
// the one of `previousStart` (for the first row: now): "TOMORROW"/"DEMAIN" for the day after
// now's, else the abbreviated weekday, month and day in capitals. None on the same day.
std::optional<QString> programmeDayHeader(qint64 previousStart, qint64 start, qint64 now, bool french);

// "HH:mm – HH:mm" of a programme in local time.
QString programmeTimes(const Programme &programme);

// What the state of every programme view keeps to drop late answers: a counter raised by each
// request (and at the end), the end itself, and the callback told of every change.
struct ViewRequests {
    int counter = 0;
    bool disposed = false;
    std::function<void()> onChanged;

    void changed() const
    {
        if (onChanged)
            onChanged();
    }
    // The view's end: later answers find it gone and tell nobody.
    void dispose()
    {
        disposed = true;
        ++counter;
        onChanged = nullptr;
    }
};

} // namespace telvora

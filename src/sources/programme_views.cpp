/*
 * Picks programmes from a list by plain scans and words the day headers and times shown with them.
 * Null entries are skipped, and the scans do not need a sorted list. Days are compared in local
 * time.
 */
#include "sources/programme_views.h"

#include <QDateTime>
#include <QLocale>

namespace telvora {

namespace {

QDate localDay(qint64 micros)
{
    return QDateTime::fromMSecsSinceEpoch(micros / 1000).date();
}

} // namespace

ProgrammePtr programmeOnAt(const std::vector<ProgrammePtr> &programmes, qint64 at)
{
    for (const ProgrammePtr &programme : programmes)
        if (programme && programme->isOnAt(at))
            return programme;
    return nullptr;
}

ProgrammeSplit splitProgrammes(const std::vector<ProgrammePtr> &programmes, qint64 at)
{
    ProgrammeSplit split;
    split.current = programmeOnAt(programmes, at);
    // Both ends are exclusive: at 20:00, a programme starting at 20:00 sharp is not upcoming, nor
    // is one starting at 20:00 a day later.
    for (const ProgrammePtr &programme : programmes)
        if (programme && programme->start() > at && programme->start() < at + kUpcomingWindowMicros)
            split.upcoming.push_back(programme);
    return split;
}

ProgrammePtr programmeAfter(const std::vector<ProgrammePtr> &programmes, const Programme &current)
{
    ProgrammePtr next;
    // With a current stop of 21:00, a start of 20:30 is passed over and 21:05 wins against 22:00,
    // wherever they stand in the list.
    for (const ProgrammePtr &programme : programmes)
        if (programme && programme->start() >= current.stop() && (!next || programme->start() < next->start()))
            next = programme;
    return next;
}

std::optional<QString> programmeDayHeader(qint64 previousStart, qint64 start, qint64 now, bool french)
{
    const QDate day = localDay(start);
    // Tested first, so a header comes once per day: on Monday at 23:00, rows at 23:30, 00:30 and
    // 02:00 give none, TOMORROW and none.
    if (day == localDay(previousStart))
        return std::nullopt;
    if (day == localDay(now).addDays(1))
        return french ? QStringLiteral("DEMAIN") : QStringLiteral("TOMORROW");
    const QLocale locale(french ? QLocale::French : QLocale::English,
                         french ? QLocale::France : QLocale::UnitedStates);
    const QString pattern = french ? QStringLiteral("ddd d MMM") : QStringLiteral("ddd, MMM d");
    return locale.toUpper(locale.toString(day, pattern));
}

QString programmeTimes(const Programme &programme)
{
    return formatClockTime(programme.start()) + QStringLiteral(" – ") + formatClockTime(programme.stop());
}

} // namespace telvora

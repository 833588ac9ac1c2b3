#include "sources/programme_views.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// Microseconds of a local time (the tests run in Europe/Paris).
qint64 at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute)).toMSecsSinceEpoch() * 1000;
}

ProgrammePtr show(const char *title, qint64 start, qint64 stop)
{
    return std::make_shared<Programme>(QString::fromUtf8(title), start, stop);
}

std::vector<QString> titles(const std::vector<ProgrammePtr> &programmes)
{
    std::vector<QString> out;
    for (const ProgrammePtr &p : programmes)
        out.push_back(p->title());
    return out;
}

} // namespace

TEST(ProgrammeViews, SplitsTheProgrammeOnNowFromThoseOfTheNextDay)
{
    const qint64 now = at(16, 20, 30);
    const std::vector<ProgrammePtr> list = {
        show("earlier", at(16, 18), at(16, 20)),
        show("news", at(16, 20), at(16, 21)),
        show("overlapping", at(16, 20, 15), at(16, 20, 45)),  // on too, but not first
        show("film", at(16, 21), at(16, 23)),
        show("starts exactly now", now, at(16, 21)),          // not after now
        show("late", at(17, 20, 29), at(17, 21)),             // just inside 24 h
        show("too far", at(17, 20, 30), at(17, 21)),          // at now + 24 h: out
    };
    const ProgrammeSplit split = splitProgrammes(list, now);
    ASSERT_TRUE(split.current);
    EXPECT_EQ(split.current->title(), QStringLiteral("news"));
    EXPECT_EQ(titles(split.upcoming), (std::vector<QString>{QStringLiteral("film"), QStringLiteral("late")}));

    // Everything later than now: no programme on, all upcoming.
    const ProgrammeSplit later = splitProgrammes({show("a", at(16, 22), at(16, 23))}, now);
    EXPECT_FALSE(later.current);
    EXPECT_EQ(later.upcoming.size(), 1u);
    // The stop is not part of the programme.
    EXPECT_FALSE(programmeOnAt(list, at(16, 23)));
}

TEST(ProgrammeViews, NextIsTheEarliestStartingAfterTheCurrentStops)
{
    const ProgrammePtr current = show("now", at(16, 20), at(16, 21));
    const std::vector<ProgrammePtr> list = {
        current,
        show("later", at(16, 22), at(16, 23)),
        show("overlaps the end", at(16, 20, 50), at(16, 22)),
        show("right after", at(16, 21), at(16, 22)),
    };
    ASSERT_TRUE(programmeAfter(list, *current));
    EXPECT_EQ(programmeAfter(list, *current)->title(), QStringLiteral("right after"));
    EXPECT_FALSE(programmeAfter({current}, *current));
}

TEST(ProgrammeViews, DayHeadersAcrossMidnightAndDaysAhead)
{
    const qint64 now = at(16, 22);
    struct Case {
        qint64 previous;
        qint64 start;
        bool french;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {now, at(16, 23, 30), false, std::nullopt},
        {at(16, 23, 30), at(17, 0, 10), false, QStringLiteral("TOMORROW")},
        {at(16, 23, 30), at(17, 0, 10), true, QStringLiteral("DEMAIN")},
        {at(17, 0, 10), at(17, 1), false, std::nullopt},
        // Two days ahead: weekday and date in capitals.
        {at(17, 23), at(18, 0, 5), false, QStringLiteral("FRI, DEC 18")},
        {at(17, 23), at(18, 0, 5), true, QString::fromUtf8("VEN. 18 DÉC.")},
        // Midnight of the local zone, not of UTC: 00:30 in Paris is still the previous day in UTC.
        {at(16, 23), at(17, 0, 30), false, QStringLiteral("TOMORROW")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(programmeDayHeader(c.previous, c.start, now, c.french), c.expected)
            << QDateTime::fromMSecsSinceEpoch(c.start / 1000).toString().toStdString();
}

TEST(ProgrammeViews, TimesAreLocalClockTimes)
{
    EXPECT_EQ(programmeTimes(*show("x", at(16, 9, 5), at(16, 21, 40))), QStringLiteral("09:05 – 21:40"));
}

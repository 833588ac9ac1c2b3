/*
 * Checks the time arithmetic of Programme and formatClockTime on fixed microsecond values, so no
 * result depends on the current clock. Progress is a ratio of whole seconds held between 0 and 1,
 * and the on-air span includes the start but not the stop.
 */
#include "catalogue/programme.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

constexpr qint64 kSecond = 1'000'000;

// Built from local time, so the expected texts hold in whatever time zone the tests run.
qint64 localMicros(int hour, int minute)
{
    return QDateTime(QDate(2026, 7, 14), QTime(hour, minute)).toMSecsSinceEpoch() * 1000;
}

} // namespace

TEST(ProgrammeTimes, ProgressCountsWholeSecondsWithinZeroAndOne)
{
    const Programme hour(QStringLiteral("P"), 1000 * kSecond, 4600 * kSecond);
    struct Case {
        const Programme &programme;
        qint64 at;
        double progress;
    };
    const Programme empty(QStringLiteral("E"), 1000 * kSecond, 1000 * kSecond);
    // Lasts 999999 microseconds, which is zero whole seconds, so progress must stay 0 rather than
    // divide by zero.
    const Programme tooShort(QStringLiteral("S"), 1000 * kSecond, 1000 * kSecond + 999'999);
    const Case cases[] = {
        {hour, 2800 * kSecond, 0.5},
        {hour, 2800 * kSecond + 999'999, 0.5}, // part of a second does not count
        {hour, 999 * kSecond, 0.0},
        {hour, 9000 * kSecond, 1.0},
        {empty, 1000 * kSecond, 0.0},
        {tooShort, 1000 * kSecond + 500'000, 0.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.programme.progressAt(c.at), c.progress) << c.programme.title().toStdString() << " " << c.at;
}

TEST(ProgrammeTimes, OnFromItsStartUntilJustBeforeItsStop)
{
    const Programme p(QStringLiteral("P"), 100, 200);
    EXPECT_FALSE(p.isOnAt(99));
    EXPECT_TRUE(p.isOnAt(100));
    EXPECT_TRUE(p.isOnAt(199));
    EXPECT_FALSE(p.isOnAt(200));
}

TEST(ProgrammeTimes, ClockTimesAreLocalTwoDigitHoursAndMinutes)
{
    EXPECT_EQ(formatClockTime(localMicros(9, 5)), "09:05");
    EXPECT_EQ(formatClockTime(localMicros(21, 5) + 59 * kSecond), "21:05");
    EXPECT_EQ(formatClockTime(localMicros(0, 0)), "00:00");
}

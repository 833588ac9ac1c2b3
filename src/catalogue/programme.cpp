/*
 * Implements a programme's reading from a database row, its lazily lowered title and its progress,
 * plus clock formatting.
 */
#include "catalogue/programme.h"

#include "catalogue/text.h"
#include "catalogue/times.h"

#include <QDateTime>

#include <algorithm>

namespace telvora {

Programme::Programme(const QString &title, qint64 start, qint64 stop, std::optional<QString> description)
    : m_title(title), m_start(start), m_stop(stop), m_description(std::move(description))
{
}

// The columns hold milliseconds and the object microseconds, so both times are converted on the
// way in.
ProgrammePtr Programme::fromRow(const DbRow &row)
{
    return std::make_shared<const Programme>(row.text(QStringLiteral("title")),
                                             microsOfStoredMillis(row.integer(QStringLiteral("start"))),
                                             microsOfStoredMillis(row.integer(QStringLiteral("stop"))));
}

const QString &Programme::titleLower() const
{
    return m_titleLower.get([this] { return lowerText(m_title); });
}

double Programme::progressAt(qint64 time) const
{
    // Integer division drops partial seconds. A programme of 1800 seconds that is 450 seconds in
    // gives 0.25; times before the start or after the stop clamp to 0 and 1.
    const qint64 length = (m_stop - m_start) / 1'000'000;
    if (length < 1)
        return 0.0;
    const double elapsed = double((time - m_start) / 1'000'000);
    return std::clamp(elapsed / double(length), 0.0, 1.0);
}

QString formatClockTime(qint64 time)
{
    return QDateTime::fromMSecsSinceEpoch(floorMicrosToMillis(time)).toString(QStringLiteral("HH:mm"));
}

} // namespace telvora

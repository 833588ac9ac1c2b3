#include "catalogue/usage_entry.h"

#include "catalogue/times.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

namespace telvora {

double UsageEntry::decayedScore(qint64 nowMicros) const
{
    const qint64 age = nowMicros - m_lastUsed;
    if (age < 1)
        return m_score;
    return m_score * std::pow(0.5, double(age) / double(kUsageHalfLifeMicros));
}

QJsonValue UsageEntry::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("s"), m_score);
    json.insert(QStringLiteral("t"), storedMillisOf(m_lastUsed));
    return json;
}

std::optional<UsageEntry> UsageEntry::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const QJsonValue s = object.value(QStringLiteral("s"));
    const QJsonValue t = object.value(QStringLiteral("t"));
    if (!s.isDouble() || !t.isDouble())
        return std::nullopt;
    // toInteger refuses numbers with a fraction and those beyond 2^53.
    constexpr qint64 notInteger = std::numeric_limits<qint64>::min();
    const qint64 millis = t.toInteger(notInteger);
    if (millis == notInteger || millis > kMaxStoredMillis || millis < -kMaxStoredMillis)
        return std::nullopt;
    return UsageEntry(s.toDouble(), microsOfStoredMillis(millis));
}

} // namespace telvora

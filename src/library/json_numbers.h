#pragma once
// Stored JSON numbers arrive as doubles; integers are read only when exact and in range.

#include <QJsonValue>

#include <cmath>
#include <optional>

namespace telvora {

// The integer value when it is a whole number with |value| <= limit, else none. Limits below
// 2^53 keep the check exact.
inline std::optional<qint64> jsonInteger(const QJsonValue &value, qint64 limit)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > double(limit))
        return std::nullopt;
    return qint64(d);
}

} // namespace telvora

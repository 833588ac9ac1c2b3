#pragma once
// A usage counter: a score and the time it was last raised. The score is read through an
// exponential decay with a half-life of 30 days, so recent use outweighs old use without any
// periodic job. Lists rank their rows by it; the user library stores and raises the counters.

#include <QJsonValue>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace telvora {

// 30 days in microseconds.
inline constexpr qint64 kUsageHalfLifeMicros = 2'592'000'000'000;

class UsageEntry {
public:
    UsageEntry(double score, qint64 lastUsedMicros) : m_score(score), m_lastUsed(lastUsedMicros) {}

    double score() const { return m_score; }
    // Microseconds since the epoch.
    qint64 lastUsed() const { return m_lastUsed; }

    // The score at `nowMicros`: unchanged for an entry from now or from the future, otherwise
    // halved every kUsageHalfLifeMicros.
    double decayedScore(qint64 nowMicros) const;

    // {"s": score, "t": lastUsed in milliseconds, floored}.
    QJsonValue toJson() const;
    // None unless the value is an object whose "s" is a number and whose "t" is an integer
    // within +/- 8,640,000,000,000,000 milliseconds.
    static std::optional<UsageEntry> fromJson(const QJsonValue &json);

    bool operator==(const UsageEntry &) const = default;

private:
    double m_score;
    qint64 m_lastUsed;
};

// Key (stream url, film or series id, category name) to its counter. Maps are shared read-only;
// a changed map is a new object, and views compare the objects by identity.
using UsageMap = std::map<QString, UsageEntry>;
using UsageMapPtr = std::shared_ptr<const UsageMap>;

} // namespace telvora

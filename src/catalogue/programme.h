#pragma once
// One programme of a guide. The sources subsystem builds them from XMLTV and the panel's short
// guide; the catalogue only reads them back from the table programs.

#include "catalogue/lazy_text.h"
#include "catalogue/sqlite_db.h"

#include <QString>

#include <memory>
#include <optional>

namespace telvora {

class Programme;
using ProgrammePtr = std::shared_ptr<const Programme>;

class Programme {
public:
    // start and stop: microseconds since the epoch.
    Programme(const QString &title, qint64 start, qint64 stop, std::optional<QString> description = std::nullopt);

    // Columns title (text), start and stop (integer milliseconds); no description.
    static ProgrammePtr fromRow(const DbRow &row);

    const QString &title() const { return m_title; }
    qint64 start() const { return m_start; }
    qint64 stop() const { return m_stop; }
    const std::optional<QString> &description() const { return m_description; }
    const QString &titleLower() const;

    // Earlier start first: the order of every programme list sorted by start.
    static bool compareByStart(const Programme &a, const Programme &b) { return a.m_start < b.m_start; }
    static bool compareByStart(const ProgrammePtr &a, const ProgrammePtr &b) { return a->m_start < b->m_start; }

    // start <= time < stop (microseconds).
    bool isOnAt(qint64 time) const { return time >= m_start && time < m_stop; }
    // Whole seconds elapsed over whole seconds of length, within 0..1; 0 under one second long.
    double progressAt(qint64 time) const;

private:
    QString m_title;
    qint64 m_start;
    qint64 m_stop;
    std::optional<QString> m_description;
    LazyText m_titleLower;
};

// The local time of day of microseconds since the epoch as "HH:mm".
QString formatClockTime(qint64 time);

} // namespace telvora

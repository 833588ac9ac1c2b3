#include "catalogue/programme.h"

#include "catalogue/text.h"
#include "catalogue/times.h"

namespace telvora {

Programme::Programme(const QString &title, qint64 start, qint64 stop, std::optional<QString> description)
    : m_title(title), m_start(start), m_stop(stop), m_description(std::move(description))
{
}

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

} // namespace telvora

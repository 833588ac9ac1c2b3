/*
 * Checks a record's addresses and ids against their bounds, and words the error raised when no
 * entry of an answer was usable. A record passes only if each checked field fits, and an absent
 * optional field counts as fitting.
 */
#include "sources/source_bounds.h"

namespace telvora {

namespace {

bool fits(const QString &text, qsizetype maxChars)
{
    return text.size() <= maxChars;
}

bool fits(const std::optional<QString> &text, qsizetype maxChars)
{
    return !text || text->size() <= maxChars;
}

QString nothingUsableMessage(SourceKind kind, qint64 entries)
{
    const QString n = QString::number(entries);
    // Only a count of exactly 1 takes the singular wording; 250 catalogue entries give "None of
    // the catalogue's 250 entries could be read."
    switch (kind) {
    case SourceKind::playlist:
        return entries == 1 ? QStringLiteral("The playlist's one entry has no stream address the player can open.")
                            : QStringLiteral("None of the playlist's %1 entries has a stream address the player can "
                                             "open.")
                                  .arg(n);
    case SourceKind::catalogue:
        return entries == 1 ? QStringLiteral("The catalogue's one entry could not be read.")
                            : QStringLiteral("None of the catalogue's %1 entries could be read.").arg(n);
    case SourceKind::guide:
        return entries == 1 ? QStringLiteral("The guide's one programme could not be read.")
                            : QStringLiteral("None of the guide's %1 programmes could be read.").arg(n);
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new kind is not handled.
    return {};
}

} // namespace

bool withinBounds(const Channel &channel)
{
    // The bound itself still fits: an address of 32,768 units passes, and one of 32,769 refuses
    // the whole channel.
    return fits(channel.url(), kMaxAddressChars) && fits(channel.logo(), kMaxAddressChars) &&
           fits(channel.epgStreamId(), kMaxIdChars) && fits(channel.epgChannelId(), kMaxIdChars);
}

bool withinBounds(const Film &film)
{
    return fits(film.id(), kMaxIdChars) && fits(film.extension(), kMaxIdChars) && fits(film.poster(), kMaxAddressChars);
}

bool withinBounds(const Series &series)
{
    return fits(series.id(), kMaxIdChars) && fits(series.cover(), kMaxAddressChars);
}

// The base class is built before m_entries, so the message is made from the parameter.
NothingUsableError::NothingUsableError(SourceKind kind, qint64 entries)
    : SourceFormatError(kind, nothingUsableMessage(kind, entries)), m_entries(entries)
{
}

} // namespace telvora

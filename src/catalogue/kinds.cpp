/*
 * Translates the two kind enumerations to their fixed texts and back. The reverse lookups try the
 * listed values through the forward function, so both directions agree without a second table of
 * texts.
 */
#include "catalogue/kinds.h"

#include "base/errors.h"

namespace telvora {

QString kindName(CatalogueKindDb kind)
{
    switch (kind) {
    case CatalogueKindDb::channels: return QStringLiteral("channels");
    case CatalogueKindDb::movies: return QStringLiteral("movies");
    case CatalogueKindDb::series: return QStringLiteral("series");
    // The guide leaves the switch and uses the final return, so the function returns a text on
    // every path.
    case CatalogueKindDb::guide: break;
    }
    return QStringLiteral("guide");
}

QString kindTable(CatalogueKindDb kind)
{
    return kind == CatalogueKindDb::guide ? QStringLiteral("programs") : kindName(kind);
}

std::optional<QString> kindSearchTable(CatalogueKindDb kind)
{
    if (!kindHasItems(kind))
        return std::nullopt;
    // For movies this gives movies_fts.
    return kindTable(kind) + QStringLiteral("_fts");
}

QString kindText(CatalogueKindDb kind)
{
    return QStringLiteral("CatalogueKindDb.") + kindName(kind);
}

CatalogueKindDb catalogueKindDbFromName(const QString &name)
{
    // A kind added to the enumeration must be listed here too, or its stored text would be
    // rejected as unknown.
    for (CatalogueKindDb kind : {CatalogueKindDb::channels, CatalogueKindDb::movies, CatalogueKindDb::series,
                                 CatalogueKindDb::guide}) {
        if (kindName(kind) == name)
            return kind;
    }
    throw FormatError(QStringLiteral("Unknown catalogue kind."));
}

bool kindHasItems(CatalogueKindDb kind)
{
    return kind != CatalogueKindDb::guide;
}

QString catalogueKindKey(CatalogueKind kind)
{
    switch (kind) {
    case CatalogueKind::live: return QStringLiteral("live");
    case CatalogueKind::movies: return QStringLiteral("movies");
    case CatalogueKind::series: break;
    }
    return QStringLiteral("series");
}

QString catalogueKindText(CatalogueKind kind)
{
    return QStringLiteral("CatalogueKind.") + catalogueKindKey(kind);
}

std::optional<CatalogueKind> catalogueKindFromKey(const QString &key)
{
    // The match is exact and case-sensitive, so Live finds nothing; a new kind has to join this
    // list.
    for (CatalogueKind kind : {CatalogueKind::live, CatalogueKind::movies, CatalogueKind::series}) {
        if (catalogueKindKey(kind) == key)
            return kind;
    }
    return std::nullopt;
}

} // namespace telvora

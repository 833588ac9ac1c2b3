#pragma once
// The two kind enumerations: CatalogueKindDb names the data in the database, CatalogueKind the
// catalogue as the user browses it. Nothing converts between them; live corresponds to channels.

#include <QString>

#include <optional>

namespace telvora {

enum class CatalogueKindDb { channels, movies, series, guide };

// The value name ("channels", ...), which the kind column of the database holds.
QString kindName(CatalogueKindDb kind);
// The table of rows: channels, movies, series, programs.
QString kindTable(CatalogueKindDb kind);
// The full-text table, none for the guide.
std::optional<QString> kindSearchTable(CatalogueKindDb kind);
// "CatalogueKindDb.channels", ...
QString kindText(CatalogueKindDb kind);
// The value of a stored kind text; any other text fails with a format error.
CatalogueKindDb catalogueKindDbFromName(const QString &name);
// The kinds that have rows with names and a search range: channels, movies, series.
bool kindHasItems(CatalogueKindDb kind);

enum class CatalogueKind { live, movies, series };

// "live", "movies", "series": the suffix of the per-kind preference keys.
QString catalogueKindKey(CatalogueKind kind);
// "CatalogueKind.live", ...
QString catalogueKindText(CatalogueKind kind);
// None for a text that is none of the key texts.
std::optional<CatalogueKind> catalogueKindFromKey(const QString &key);

} // namespace telvora

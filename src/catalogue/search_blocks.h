#pragma once
// Name blocks of a generation: its lower-case names, a few hundred per row of search_blocks, one
// category per block, each category's names in the list's order, with the row position of each
// name beside it. A search that must look at many rows (two characters, or a name most rows
// share) reads the blocks with one substring search per block instead of one function call per
// row, and learns in category order which positions can reach its page.

#include "catalogue/kinds.h"

#include <QString>

#include <optional>

namespace telvora {

class DbConnection;

// At most this many names, or this many bytes of names, per block. Tests lower the first.
inline constexpr int kSearchBlockNames = 512;
inline constexpr int kSearchBlockBytes = 16 * 1024;
int searchBlockNameLimit();
void setSearchBlockNameLimit(int names);

// Builds the blocks of a generation unless it has some. A name's line breaks are stored as
// carriage returns, so that a query without either finds exactly the names that contain it.
void buildSearchBlocks(DbConnection &c, CatalogueKindDb kind, const QString &playlist, qint64 gen);
// Drops the blocks of the generations below `below`, or of all of them.
void dropSearchBlocks(DbConnection &c, CatalogueKindDb kind, const QString &playlist, std::optional<qint64> below);

// Whether the blocks answer this query exactly.
bool searchBlocksFit(const QString &query);

// telvora_block_matches(names, positions, query, limit): the positions of the block's first
// `limit` names containing the query, comma-separated, or null when none does.
void registerSearchBlockFunctions(DbConnection &connection);

} // namespace telvora

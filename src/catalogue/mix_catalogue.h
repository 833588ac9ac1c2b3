#pragma once
// The merged catalogue "mix": the current generations of the active playlists copied, in the
// order of the active ids, into rows of the playlist "mix" that name their source. Its
// catalogues row keeps the signature of the source generations it was built from, so the copy
// is made again only when a source changed.

#include "catalogue/kinds.h"
#include "catalogue/sqlite_db.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace telvora {

// The catalogue key (and playlist column) of the merged catalogue of two or more active playlists.
inline const QString kMixCatalogueKey = QStringLiteral("mix");

// "id:gen" for each id, in order, that has a catalogue of the kind; joined with ",".
QString mixSignature(DbConnection &connection, CatalogueKindDb kind, const QStringList &playlistIds);

// On the UI connection: the merged catalogue exists and was built from this signature.
bool isMixCatalogueCurrent(CatalogueKindDb kind, const QStringList &playlistIds);

// When the merged catalogue is not current, rebuilds it in a worker (cache 8192 KiB) and
// completes when it is written; a failure reaches the caller.
QCoro::Task<> rebuildMixCatalogue(CatalogueKindDb kind, QStringList playlistIds);

// The copy in one BEGIN IMMEDIATE transaction; the signature is compared inside it, so a
// second rebuild started together writes nothing. The guide fails with "A guide is not merged.".
// Returns true when a new generation was written.
bool mergeMixCatalogue(DbConnection &connection, CatalogueKindDb kind, const QStringList &playlistIds);

} // namespace telvora

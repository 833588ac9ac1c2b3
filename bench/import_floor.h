#pragma once
// The floor of an import as a hand-written program would do it: the download read off a plain
// socket as it arrives, each item cut out of the bytes by hand and inserted straight into bare
// tables (the same columns and indexes as the catalogue's, made here by their own SQL) in one
// transaction, one row at a time. No batches, no generations, no search blocks or counts,
// nothing of our parsers or schema code.

#include <QByteArray>
#include <QString>

namespace telvora::bench {

// Channels: the table with its four indexes and the trigram search table, filled row by row.
struct FloorRun {
    double seconds = 0;
    qint64 rows = 0;
};
// With batchRows > 0 the rows are committed that many at a time, as the app's writer must (its
// 2,000-row batches): the difference to one transaction is what the batches themselves cost.
// The M3U at url (http://127.0.0.1:port/path): title, address, logo and group of each entry.
FloorRun m3uImportFloor(const QString &dbPath, const QString &url, int batchRows = 0);
// An Xtream panel's live streams and categories at server (its base address), as the app
// reads them: name, stream address, icon, category name, stream id and guide id.
FloorRun xtreamLiveImportFloor(const QString &dbPath, const QString &server, const QString &user,
                               const QString &password, int batchRows = 0);
// The XMLTV at url: every programme found with memmem, the start, stop and channel of each read
// from its tag, kept when it overlaps [windowStart, windowEnd) (microseconds), its title
// decoded, inserted into the programmes table with its three indexes.
FloorRun guideImportFloor(const QString &dbPath, const QString &url, qint64 windowStart, qint64 windowEnd);

} // namespace telvora::bench

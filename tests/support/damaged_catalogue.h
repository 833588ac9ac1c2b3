#pragma once
// Damage the open of a catalogue file does not see: the root pages of some tables overwritten
// with bytes no page holds, while the header and the schema stay readable.

#include "catalogue/catalogue_store.h"
#include "catalogue/sqlite_db.h"
#include "catalogue/writer.h"
#include "support/async.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>

#include <vector>

namespace telvora::test {

// The file must be closed (its log copied back). The condition picks rows of sqlite_master,
// such as "tbl_name = 'catalogues'". False when it picks no page or a write fails.
inline bool overwriteCataloguePages(const QString &dbPath, const QString &tables)
{
    std::vector<qint64> pages;
    qint64 pageSize = 0;
    {
        DbConnection db(dbPath);
        pageSize = db.queryInteger(QStringLiteral("PRAGMA page_size")).value_or(0);
        for (const DbRow &row : db.query(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE rootpage > 0 AND (") +
                                         tables + QStringLiteral(")")))
            pages.push_back(row.integer(QStringLiteral("rootpage")));
        // The log must be empty, or its copies of the pages would hide the damage: a connection
        // of another thread still closing keeps the checkpoint busy for a moment.
        bool checkpointed = false;
        for (int attempt = 0; attempt < 200 && !checkpointed; ++attempt) {
            const std::vector<DbRow> rows = db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            checkpointed = !rows.empty() && rows.front().integer(QStringLiteral("busy")) == 0;
            if (!checkpointed)
                QThread::msleep(25);
        }
        if (!checkpointed)
            return false;
    }
    QFile file(dbPath);
    if (pages.empty() || pageSize <= 0 || !file.open(QIODevice::ReadWrite))
        return false;
    for (const qint64 page : pages) {
        if (!file.seek((page - 1) * pageSize) || file.write(QByteArray(int(pageSize), char(0xA5))) != pageSize)
            return false;
    }
    return file.flush();
}

// Channels "<tag> Channel <i>", in the categories "Cat 0" to "Cat 3".
inline std::vector<CatalogueRecord> taggedChannels(int n, const QString &tag)
{
    std::vector<CatalogueRecord> records;
    for (int i = 0; i < n; ++i)
        records.push_back(std::make_shared<const Channel>(QStringLiteral("%1 Channel %2").arg(tag).arg(i),
                                                          QStringLiteral("http://h/%1/%2.ts").arg(tag).arg(i),
                                                          std::nullopt, QStringLiteral("Cat %1").arg(i % 4)));
    return records;
}

// Playlist 100's tagged channels stored in the catalogue of the folder, which is then closed and
// damaged as above.
inline bool storeDamagedChannelCatalogue(const QString &folder, const QString &tables, int channels,
                                         const QString &tag = QStringLiteral("kept"))
{
    openCatalogueDatabase(folder);
    const bool written =
        writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("100")), taggedChannels(channels, tag)) == channels;
    const QString dbPath = catalogueStore().databasePath();
    catalogueStore().reset();
    return written && overwriteCataloguePages(dbPath, tables);
}

// The store's file closed, its guide's pages (which no channel, film or series import writes)
// damaged as above, and the file opened again as it is, in the same folders. False when the
// damage could not be made.
inline bool damageGuidePagesOfTheOpenCatalogue()
{
    const QString dbPath = catalogueStore().databasePath();
    const QString folder = catalogueStore().catalogueFolder();
    catalogueStore().reset();
    if (!pumpUntil([&] { return DbConnection::openCount(dbPath) == 0; }) ||
        !overwriteCataloguePages(dbPath, QStringLiteral("tbl_name = 'programs'")))
        return false;
    catalogueStore().setCatalogueFolder(folder);
    openCatalogueDatabase(QFileInfo(dbPath).path());
    return true;
}

} // namespace telvora::test

#include "catalogue/catalogue_store.h"

#include "base/files.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/reader.h"
#include "catalogue/schema.h"
#include "catalogue/search_blocks.h"

#include <QDir>
#include <QFile>

namespace telvora {

CatalogueStore &CatalogueStore::instance()
{
    static CatalogueStore store;
    return store;
}

QString CatalogueStore::databasePath() const
{
    std::lock_guard lock(m_mutex);
    return m_databasePath;
}

QString CatalogueStore::catalogueFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_catalogueFolder;
}

void CatalogueStore::setCatalogueFolder(const QString &folder)
{
    std::lock_guard lock(m_mutex);
    m_catalogueFolder = folder;
}

// The reader's thread reads the same file: it stops before the UI connection closes or is
// replaced, and starts again on the new path with the next read.
void CatalogueStore::stopReaderBeforeClose()
{
    stopCatalogueReader();
}

void CatalogueStore::setDatabase(std::unique_ptr<DbConnection> connection, const QString &path)
{
    // A search whose read falls back here, the reader being stopped or failed, calls the block
    // function too.
    if (connection) {
        try {
            registerSearchBlockFunctions(*connection);
        } catch (const DatabaseError &e) {
            qCWarning(lcCatalogue, "the name block search could not be registered (%s)", e.what());
        }
        ++m_opening;
    }
    m_uiConnection = std::move(connection);
    std::lock_guard lock(m_mutex);
    m_databasePath = path;
}

void CatalogueStore::reset()
{
    stopReaderBeforeClose();
    m_uiConnection.reset();
    std::lock_guard lock(m_mutex);
    m_databasePath.clear();
    m_catalogueFolder.clear();
    m_writerPageLimit = 0;
    CatalogueDamageWatch::instance().forget();
}

void openCatalogueDatabase(const QString &folder)
{
    CatalogueStore &store = catalogueStore();
    store.stopReaderBeforeClose();
    store.m_uiConnection.reset();
    CatalogueDamageWatch::instance().dropPendingRebuild();

    ensurePrivateDir(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("catalogue.db"));
    store.setDatabase(nullptr, path);
    const int busyMs = catalogueTimeouts().uiBusyMs.load();
    try {
        store.setDatabase(openCatalogueConnection(path, kUiCacheKiB, busyMs), path);
        return;
    } catch (const DatabaseError &e) {
        // Only a damaged file is thrown away: a busy, locked or read-only file may belong to a
        // running instance, and deleting its -wal or -shm would damage that one's data.
        if (!isDamagedCatalogueError(e))
            throw;
        qCWarning(lcCatalogue, "the catalogue database is damaged (%s); it is made again", e.what());
    }
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    store.setDatabase(openCatalogueConnection(path, kUiCacheKiB, busyMs), path);
    CatalogueDamageWatch::instance().rebuiltAtOpen();
}

} // namespace telvora

#pragma once
// The process-wide state of the catalogue store: the user-interface connection and the paths it
// was opened on. The connection is touched on the UI thread only; the database path may be read
// from any thread (targets and jobs copy it).

#include "catalogue/sqlite_db.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace telvora {

class CatalogueStore {
public:
    static CatalogueStore &instance();

    // The user-interface connection, or null before storage start-up (UI thread only).
    DbConnection *uiConnection() const { return m_uiConnection.get(); }
    // Counts the files opened: a file made again numbers its generations and rows from 1 again,
    // so what was read of an earlier one is known by its opening.
    quint64 opening() const { return m_opening.load(); }
    // The path of catalogue.db the UI connection was opened on; empty before start-up.
    QString databasePath() const;
    QString catalogueFolder() const;
    void setCatalogueFolder(const QString &folder);

    // When set, the writers of the store's targets may not grow the file beyond this many pages
    // (CatalogueTarget::maxPages): tests fill the "disk" with it. reset clears it.
    int writerPageLimit() const { return m_writerPageLimit.load(); }
    void setWriterPageLimit(int pages) { m_writerPageLimit = pages; }

    // Stops the reader, closes the UI connection and forgets the paths (tests, shutdown).
    void reset();

private:
    friend void openCatalogueDatabase(const QString &folder);
    friend class CatalogueDamageWatch;
    void stopReaderBeforeClose();
    void setDatabase(std::unique_ptr<DbConnection> connection, const QString &path);

    std::unique_ptr<DbConnection> m_uiConnection;
    mutable std::mutex m_mutex;
    QString m_databasePath;
    QString m_catalogueFolder;
    std::atomic<int> m_writerPageLimit = 0;
    std::atomic<quint64> m_opening = 0;
};

inline CatalogueStore &catalogueStore() { return CatalogueStore::instance(); }

// Opens the UI connection on folder/catalogue.db (cache 2048 KiB, busy time-out 5000 ms) after
// closing the previous one. When the file is damaged (see isDamagedCatalogueError) it deletes
// catalogue.db, -wal and -shm and opens once more, and the rebuild is told like those of damage
// met later (catalogue_damage.h); any other failure propagates and deletes nothing. On failure
// the store has no UI connection.
void openCatalogueDatabase(const QString &folder);

} // namespace telvora

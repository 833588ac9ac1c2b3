#pragma once
// A damaged catalogue file met by any statement, on any connection and thread (SQLITE_CORRUPT,
// SQLITE_NOTADB), is made again as a damaged file is at the open: once no other connection of
// this process and no other process holds it, the UI connection closes, catalogue.db, -wal and
// -shm are deleted and an empty file is opened in their place. The catalogues come back with
// their next download. The rebuild runs on the UI thread, after the statement that met the
// damage has unwound; the user is told once per rebuild (CatalogueDamageWatch::rebuilt).

#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace telvora {

enum class CatalogueRebuild {
    rebuilt,
    // Another connection of this process is still open; tried again shortly.
    waiting,
    // Nothing to do, or another process holds the file (it stays as it is).
    notDone,
};

class CatalogueDamageWatch : public QObject {
    Q_OBJECT

public:
    // Lives on the application object's thread.
    static CatalogueDamageWatch &instance();

    // True once for every rebuild nobody has taken yet: whoever tells the user takes it.
    bool takeUntoldRebuild();
    bool rebuildPending() const;
    // How many times the file was made again in this process: a download that began before a
    // rebuild wrote its rows into the file that went. Any thread.
    quint64 rebuilds() const;
    // Any thread: the rebuild runs once the UI thread's event loop gets to it.
    void requestRebuild();
    // UI thread: the rebuild when one is pending.
    CatalogueRebuild rebuildNow();
    // The open found the file damaged and made it again: the damage is handled, the user told.
    void rebuiltAtOpen();
    // A new open starts over: damage met on the file it replaces is not this one's.
    void dropPendingRebuild();
    // Forgets pending damage and untold rebuilds (the store's reset).
    void forget();

Q_SIGNALS:
    // The file was made again (at the open or later); emitted on the UI thread.
    void rebuilt();

private:
    CatalogueDamageWatch();
    void finishRebuild();

    mutable std::mutex m_mutex;
    bool m_pending = false;
    int m_untold = 0;
    quint64 m_rebuilds = 0;
    QTimer m_retry;
};

// Called with every failing statement's path and code; a damaged file's error on the store's
// database asks for the rebuild. Any thread.
void noteCatalogueError(const QString &path, int code);

// New connections of workers are refused while a rebuild waits: rows they wrote into the damaged
// file would go with it.
bool catalogueOpenRefused();
// Held while a catalogue connection is being made, so that the rebuild never deletes the files
// under a connection half opened.
std::shared_lock<std::shared_mutex> holdCatalogueOpenGate();

// Asks for the rebuild and completes once it is done or refused; true when the file was made
// again. UI thread.
QCoro::Task<bool> rebuildDamagedCatalogueNow();

// How often a download is made whose catalogue file keeps being made again while it runs.
inline constexpr int kLastingDownloadRuns = 3;

// Runs a download into the catalogue, and runs it again when the file was made again while it
// ran: its rows went with the old file, and its failure may have come from the damage. A
// rebuild that waited for the download's connection to close is let through before the check.
// UI thread.
template <typename T>
QCoro::Task<T> downloadIntoLastingCatalogue(std::function<QCoro::Task<T>()> download)
{
    const CatalogueDamageWatch &watch = CatalogueDamageWatch::instance();
    for (int run = 1;; ++run) {
        const quint64 before = watch.rebuilds();
        std::optional<T> result;
        std::exception_ptr failure;
        try {
            QCoro::Task<T> running = download();
            result.emplace(co_await running);
        } catch (...) {
            failure = std::current_exception();
        }
        QCoro::Task<bool> settled = rebuildDamagedCatalogueNow();
        co_await settled;
        if (watch.rebuilds() == before || run == kLastingDownloadRuns) {
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*result);
        }
    }
}

// Whether a process other than this one has the file open through SQLite: its connections hold
// locks on the file or its -shm. Only sound while this process has no connection to the file,
// since closing a descriptor of a file drops every lock the process holds on it.
bool otherProcessHoldsCatalogue(const QString &dbPath);

} // namespace telvora

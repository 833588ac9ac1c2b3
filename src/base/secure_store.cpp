/*
 * Keeps a map of texts in one keyring entry and mirrors it in memory. loadSecureStore must succeed
 * first: it picks the backend, fills the map and the cache, and makes the store writable. After
 * that a write or delete goes through change(), which edits the map, raises its version, queues a
 * waiter and starts pump(). The pump sends the newest map to the backend, and settle() answers the
 * waiters whose version that map covered.
 */
#include "base/secure_store.h"

#include "base/base_log.h"
#include "base/errors.h"

#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <utility>
#include <vector>

namespace telvora {

namespace {

using Status = SecureBackend::Status;

// One caller waiting for its change to reach the keyring; version is the map's version right after
// that change.
struct Waiter {
    qint64 version;
    std::shared_ptr<QPromise<bool>> promise;
};

// The open store: what the keyring holds (as far as this run knows) and the write queue.
struct OpenStore {
    std::shared_ptr<SecureBackend> backend;
    bool writable = false;
    QMap<QString, QString> stored;
    qint64 version = 0; // raised by every change of `stored`
    bool pumping = false;
    std::vector<Waiter> waiters;
    quint64 session = 0; // raised by closeSecureStoreForTests, so a running pump stops
};

OpenStore g_store;

// The distinction matters to loadSecureStore: only notFound lets it start with an empty writable
// store, while the other errors leave the store closed to writes.
Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return Status::ok;
    case QKeychain::EntryNotFound:
        return Status::notFound;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return Status::denied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return Status::unavailable;
    default:
        return Status::failed;
    }
}

// Starts the job from the event loop, once this coroutine waits on its signal.
QCoro::Task<Status> runJob(QKeychain::Job &job)
{
    // The job is a local of the calling coroutine, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QKeychain::Job *started = &job;
    QTimer::singleShot(0, started, [started] { started->start(); });
    auto finished = qCoro(started, &QKeychain::Job::finished);
    co_await finished;
    co_return statusOf(job.error());
}

// Answers the waiters up to the given version with one result and keeps the newer ones, in their
// order, for a later write.
void settle(qint64 upTo, bool ok)
{
    std::vector<Waiter> rest;
    for (Waiter &waiter : g_store.waiters) {
        if (waiter.version <= upTo) {
            waiter.promise->addResult(ok);
            waiter.promise->finish();
        } else {
            rest.push_back(std::move(waiter));
        }
    }
    g_store.waiters = std::move(rest);
}

// The single writer: one keyring call at a time, always with the latest map, so an earlier
// write can never land after a later one.
QCoro::Task<void> pump()
{
    // A running pump sees the raised version and the new waiter on its next round, so a second one
    // is not needed.
    if (g_store.pumping)
        co_return;
    g_store.pumping = true;
    const quint64 session = g_store.session;
    qint64 written = -1;
    while (session == g_store.session && g_store.backend && !g_store.waiters.empty()
           && written < g_store.version) {
        // Noted before the await, because changes can arrive during the write. If version 5 is
        // being written when 6 and 7 arrive, only 5 is settled now; the next round writes the map
        // once and settles both others.
        const qint64 version = g_store.version;
        std::shared_ptr<SecureBackend> backend = g_store.backend;
        Status status;
        // An empty map is stored as no entry at all, which the next load reads as notFound.
        if (g_store.stored.isEmpty()) {
            auto removing = backend->remove();
            status = co_await removing;
        } else {
            auto writing = backend->write(encodeSecureBlob(g_store.stored));
            status = co_await writing;
        }
        // The store was closed during the await. The pumping flag now belongs to a new session, so
        // it is left alone.
        if (session != g_store.session)
            co_return;
        written = version;
        settle(version, status == Status::ok || (status == Status::notFound && g_store.stored.isEmpty()));
    }
    g_store.pumping = false;
}

// Applies the edit in memory at once, then waits until the keyring has answered for this version.
// On a closed or unwritable store the edit is not applied at all.
QCoro::Task<bool> change(std::function<void(QMap<QString, QString> &)> edit)
{
    if (!g_store.backend || !g_store.writable)
        co_return false;
    edit(g_store.stored);
    ++g_store.version;
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // The future is taken before the promise moves into the queue, and the waiter is queued before
    // pump() starts, as the pump stops when it finds no waiters.
    QFuture<bool> done = promise->future();
    g_store.waiters.push_back({g_store.version, std::move(promise)});
    pump();
    co_return co_await done;
}

} // namespace

// An absent key gives nullopt, so it can be told apart from a stored empty text.
std::optional<QString> SecureStoreCache::get(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

SecureStoreCache &secureStoreCache()
{
    static SecureStoreCache cache;
    return cache;
}

KeychainSecureBackend::KeychainSecureBackend(QString service, QString key)
    : m_service(std::move(service)), m_key(std::move(key))
{
}

QCoro::Task<SecureBackend::ReadResult> KeychainSecureBackend::read()
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(m_key);
    auto running = runJob(job);
    const Status status = co_await running;
    co_return ReadResult{status, status == Status::ok ? job.binaryData() : QByteArray()};
}

QCoro::Task<Status> KeychainSecureBackend::write(QByteArray blob)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(m_key);
    job.setBinaryData(blob);
    auto running = runJob(job);
    co_return co_await running;
}

QCoro::Task<Status> KeychainSecureBackend::remove()
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(m_key);
    auto running = runJob(job);
    co_return co_await running;
}

QCoro::Task<SecureBackend::ReadResult> MemorySecureBackend::read()
{
    if (readStatus != Status::ok)
        co_return ReadResult{readStatus, {}};
    if (!blob)
        co_return ReadResult{Status::notFound, {}};
    co_return ReadResult{Status::ok, *blob};
}

QCoro::Task<Status> MemorySecureBackend::write(QByteArray data)
{
    // Counts attempts, so a write that is forced to fail is included.
    ++writes;
    if (writeStatus == Status::ok)
        blob = std::move(data);
    co_return writeStatus;
}

QCoro::Task<Status> MemorySecureBackend::remove()
{
    ++removes;
    if (writeStatus != Status::ok)
        co_return writeStatus;
    // Removing a missing entry reports notFound, which pump() accepts as success while the map is
    // empty.
    const bool had = blob.has_value();
    blob.reset();
    co_return had ? Status::ok : Status::notFound;
}

// Gives one compact object, such as {"a":"1","b":"2"} for two entries.
QByteArray encodeSecureBlob(const QMap<QString, QString> &entries)
{
    QJsonObject object;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QMap<QString, QString> decodeSecureBlob(const QByteArray &blob)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(blob, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FormatError(QStringLiteral("The secure store is damaged."));
    QMap<QString, QString> entries;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // toString() would turn a number or null into an empty text, so one such value rejects the
        // whole blob instead.
        if (!it.value().isString())
            throw FormatError(QStringLiteral("The secure store is damaged."));
        entries.insert(it.key(), it.value().toString());
    }
    return entries;
}

QCoro::Task<SecureStoreLoad> loadSecureStore(std::shared_ptr<SecureBackend> backend)
{
    if (!backend)
        backend = std::make_shared<KeychainSecureBackend>();
    g_store.backend = backend;
    // Stays false until the read has succeeded, so a change made in the meantime is refused rather
    // than written over entries not yet known.
    g_store.writable = false;
    g_store.stored.clear();

    auto reading = backend->read();
    const SecureBackend::ReadResult result = co_await reading;
    if (result.status == Status::notFound) {
        g_store.writable = true;
        co_return SecureStoreLoad::loaded;
    }
    if (result.status != Status::ok) {
        // Locked, refused or absent keyring: the entries may well be intact. Wiping them would
        // sign the user out and lose every credential, so leave the keyring alone for this run.
        co_return SecureStoreLoad::unavailable;
    }
    g_store.writable = true;
    // A coroutine cannot co_await inside a catch handler, so the flag carries the failure out to
    // the reset below. That reset needs writable to be true already, or it would return without
    // removing anything.
    bool damaged = false;
    try {
        g_store.stored = decodeSecureBlob(result.blob);
    } catch (const FormatError &) {
        qCWarning(lcBase, "the secure store does not decode; it is wiped");
        damaged = true;
    }
    if (damaged) {
        auto resetting = resetSecureStore();
        co_await resetting;
        co_return SecureStoreLoad::wiped;
    }
    SecureStoreCache &cache = secureStoreCache();
    // Adds to the cache without clearing it, so keys set earlier and absent from the blob remain.
    for (auto it = g_store.stored.constBegin(); it != g_store.stored.constEnd(); ++it)
        cache.set(it.key(), it.value());
    co_return SecureStoreLoad::loaded;
}

QCoro::Task<void> resetSecureStore()
{
    if (!g_store.backend || !g_store.writable)
        co_return;
    // Emptied before the await, so a change made during the removal starts from an empty map.
    // SecureStoreCache is not touched.
    g_store.stored.clear();
    ++g_store.version;
    std::shared_ptr<SecureBackend> backend = g_store.backend;
    auto removing = backend->remove();
    co_await removing;
}

QCoro::Task<bool> secureStoreWrite(const QString &key, const QString &value)
{
    return change([key, value](QMap<QString, QString> &stored) { stored.insert(key, value); });
}

QCoro::Task<bool> secureStoreDelete(const QString &key)
{
    // Deleting an absent key still raises the version and goes to the backend.
    return change([key](QMap<QString, QString> &stored) { stored.remove(key); });
}

bool secureStoreWritable()
{
    return g_store.backend && g_store.writable;
}

void closeSecureStoreForTests()
{
    // No waiter is newer than the current version, so this answers them all with false; it must
    // come before the queue is replaced.
    settle(g_store.version, false);
    // Carried over the reset, because a fresh store starts at 0 and a pump suspended in session 0
    // would take it for its own.
    const quint64 session = g_store.session + 1;
    g_store = OpenStore{};
    g_store.session = session;
    secureStoreCache().clear();
}

} // namespace telvora

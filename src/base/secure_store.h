#pragma once
// The secure store: the platform keyring holds the whole map as one JSON blob under one entry;
// SecureStoreCache is the in-memory copy that every reader uses after start-up.
//
// Writers put the value into SecureStoreCache first, then call secureStoreWrite/secureStoreDelete.
// Those never throw; their result says whether the keyring accepted the change, for the few
// callers that must tell the user (the parental code).

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace telvora {

class SecureStoreCache {
public:
    std::optional<QString> get(const QString &key) const;
    bool contains(const QString &key) const { return m_entries.contains(key); }
    void set(const QString &key, const QString &value) { m_entries.insert(key, value); }
    void remove(const QString &key) { m_entries.remove(key); }
    void clear() { m_entries.clear(); }
    QStringList keys() const { return m_entries.keys(); }
    const QMap<QString, QString> &entries() const { return m_entries; }

private:
    QMap<QString, QString> m_entries;
};

// The process-wide copy.
SecureStoreCache &secureStoreCache();

// The keyring entry that holds the blob.
class SecureBackend {
public:
    enum class Status { ok, notFound, denied, unavailable, failed };
    struct ReadResult {
        Status status = Status::ok;
        QByteArray blob;
    };

    virtual ~SecureBackend() = default;
    virtual QCoro::Task<ReadResult> read() = 0;
    virtual QCoro::Task<Status> write(QByteArray blob) = 0;
    virtual QCoro::Task<Status> remove() = 0;
};

// QtKeychain (Secret Service), never with its insecure fallback.
class KeychainSecureBackend final : public SecureBackend {
public:
    explicit KeychainSecureBackend(QString service = QStringLiteral("Telvora"),
                                   QString key = QStringLiteral("secure_store"));
    QCoro::Task<ReadResult> read() override;
    QCoro::Task<Status> write(QByteArray blob) override;
    QCoro::Task<Status> remove() override;

private:
    QString m_service;
    QString m_key;
};

// An in-memory keyring entry for tests; statuses can be forced.
class MemorySecureBackend final : public SecureBackend {
public:
    std::optional<QByteArray> blob;
    Status readStatus = Status::ok;
    Status writeStatus = Status::ok;
    int writes = 0;
    int removes = 0;

    QCoro::Task<ReadResult> read() override;
    QCoro::Task<Status> write(QByteArray data) override;
    QCoro::Task<Status> remove() override;
};

enum class SecureStoreLoad {
    loaded,      // entries copied (possibly none: no entry yet)
    wiped,       // the stored blob was damaged and has been deleted
    unavailable, // keyring missing, locked or refused: nothing read, nothing will be written
};

// Opens the store (the keyring when no backend is given) and fills SecureStoreCache. Never throws.
QCoro::Task<SecureStoreLoad> loadSecureStore(std::shared_ptr<SecureBackend> backend = nullptr);

// Deletes every entry of the keyring store; errors ignored, also before the store is open.
QCoro::Task<void> resetSecureStore();

// Stores one value / removes one key in the keyring; true when the keyring accepted it. Writes
// run one after the other in call order. False at once when the store is not open or was
// unavailable at start-up.
QCoro::Task<bool> secureStoreWrite(const QString &key, const QString &value);
QCoro::Task<bool> secureStoreDelete(const QString &key);

// Whether writes can reach the keyring in this run.
bool secureStoreWritable();

// Forgets the handle and empties SecureStoreCache.
void closeSecureStoreForTests();

// The blob format, exposed for tests. decode throws FormatError on anything but an object of texts.
QByteArray encodeSecureBlob(const QMap<QString, QString> &entries);
QMap<QString, QString> decodeSecureBlob(const QByteArray &blob);

} // namespace telvora

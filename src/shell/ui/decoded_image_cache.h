#pragma once
// Decoded pictures by (address, decode width), least recently used first out, within a byte
// and an entry limit. Pictures still shown by an item ("live") are kept apart, outside the
// limits, so a second item with the same key draws at once. UI thread only.

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <list>
#include <optional>

namespace telvora {

struct DecodedImageKey {
    QString url;
    int decodeWidth = 0;
    bool operator==(const DecodedImageKey &) const = default;
};
inline size_t qHash(const DecodedImageKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.url, key.decodeWidth);
}

class DecodedImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaxBytes = 100 * 1024 * 1024;
    static constexpr int kDefaultMaxEntries = 1000;

    // The process's cache.
    static DecodedImageCache &instance();

    qint64 maximumBytes() const { return m_maxBytes; }
    int maximumEntries() const { return m_maxEntries; }
    // Lowering a limit drops the least recently used pictures at once. A negative entry limit
    // keeps the default.
    void setMaximumBytes(qint64 bytes);
    void setMaximumEntries(int entries);

    qint64 currentBytes() const { return m_bytes; }
    int count() const { return int(m_order.size()); }
    int liveCount() const { return int(m_live.size()); }
    int pendingCount() const { return int(m_pending.size()); }

    // A cached or live picture; a cached one becomes the most recently used.
    std::optional<QImage> find(const DecodedImageKey &key);
    // A picture larger than the byte limit is not kept.
    void insert(const DecodedImageKey &key, const QImage &image);
    void remove(const DecodedImageKey &key);

    // The decode running for a key, shared by the items that want it.
    std::optional<QFuture<QImage>> pending(const DecodedImageKey &key) const;
    // Returns the decode's token for finishPending.
    quint64 setPending(const DecodedImageKey &key, const QFuture<QImage> &future);
    // Ends a pending decode: its picture is kept unless a clear came in between.
    void finishPending(const DecodedImageKey &key, quint64 token, const std::optional<QImage> &image);

    // An item shows / stops showing the picture of a key.
    void retainLive(const DecodedImageKey &key, const QImage &image);
    void releaseLive(const DecodedImageKey &key);

    // The cached and pending pictures first, then the live ones.
    void clear();
    void clearLive();

Q_SIGNALS:
    // Items showing pictures let them go when they cannot be seen.
    void liveCleared();

private:
    void trim();

    struct Entry {
        DecodedImageKey key;
        QImage image;
        qint64 bytes = 0;
    };
    std::list<Entry> m_order; // most recently used first
    QHash<DecodedImageKey, std::list<Entry>::iterator> m_index;
    struct Pending {
        QFuture<QImage> future;
        quint64 token = 0;
    };
    QHash<DecodedImageKey, Pending> m_pending;
    quint64 m_nextToken = 1;
    struct Live {
        QImage image;
        int users = 0;
    };
    QHash<DecodedImageKey, Live> m_live;
    qint64 m_maxBytes = kDefaultMaxBytes;
    int m_maxEntries = kDefaultMaxEntries;
    qint64 m_bytes = 0;
};

} // namespace telvora

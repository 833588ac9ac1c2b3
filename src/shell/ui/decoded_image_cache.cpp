/*
 * Holds pictures in three tables: finished ones in order of use, decodes still running, and those
 * that items show now. setPending registers a decode, and finishPending moves its result to the
 * finished table if the token still matches. find looks among the finished pictures first, then
 * among the shown ones.
 */
#include "shell/ui/decoded_image_cache.h"

#include <algorithm>

namespace telvora {

DecodedImageCache &DecodedImageCache::instance()
{
    static DecodedImageCache cache;
    return cache;
}

void DecodedImageCache::setMaximumBytes(qint64 bytes)
{
    m_maxBytes = std::max<qint64>(bytes, 0);
    trim();
}

void DecodedImageCache::setMaximumEntries(int entries)
{
    // Zero is a real limit, with which insert keeps nothing.
    m_maxEntries = entries < 0 ? kDefaultMaxEntries : entries;
    trim();
}

std::optional<QImage> DecodedImageCache::find(const DecodedImageKey &key)
{
    if (const auto it = m_index.find(key); it != m_index.end()) {
        // splice relinks the list node without copying it, so the iterator held in m_index stays
        // valid.
        m_order.splice(m_order.begin(), m_order, it.value());
        return m_order.front().image;
    }
    if (const auto it = m_live.constFind(key); it != m_live.constEnd())
        return it->image;
    return std::nullopt;
}

void DecodedImageCache::insert(const DecodedImageKey &key, const QImage &image)
{
    // Done before the checks, so a picture refused below leaves no older one under its key.
    remove(key);
    const qint64 bytes = image.sizeInBytes();
    // Without the size check, one oversized picture would make trim empty the whole cache, itself
    // included.
    if (image.isNull() || bytes > m_maxBytes || m_maxEntries == 0)
        return;
    m_order.push_front({key, image, bytes});
    m_index.insert(key, m_order.begin());
    m_bytes += bytes;
    trim();
}

void DecodedImageCache::remove(const DecodedImageKey &key)
{
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return;
    m_bytes -= it.value()->bytes;
    m_order.erase(it.value());
    m_index.erase(it);
}

void DecodedImageCache::trim()
{
    // With a limit of 100 bytes and pictures of 60, 30 and a new 40, the total of 130 drops the
    // oldest, leaving 70.
    while (!m_order.empty() && (m_bytes > m_maxBytes || int(m_order.size()) > m_maxEntries)) {
        m_bytes -= m_order.back().bytes;
        // Must come before pop_back, which destroys the key being read.
        m_index.remove(m_order.back().key);
        m_order.pop_back();
    }
}

std::optional<QFuture<QImage>> DecodedImageCache::pending(const DecodedImageKey &key) const
{
    if (const auto it = m_pending.constFind(key); it != m_pending.constEnd())
        return it->future;
    return std::nullopt;
}

quint64 DecodedImageCache::setPending(const DecodedImageKey &key, const QFuture<QImage> &future)
{
    const quint64 token = m_nextToken++;
    // A second decode for the same key replaces the first, whose token then no longer matches.
    m_pending.insert(key, {future, token});
    return token;
}

void DecodedImageCache::finishPending(const DecodedImageKey &key, quint64 token, const std::optional<QImage> &image)
{
    const auto it = m_pending.find(key);
    // After a clear (or a newer decode) the picture is handed out but not kept.
    if (it == m_pending.end() || it->token != token)
        return;
    // Erased even without a picture, so a failed decode does not stay pending.
    m_pending.erase(it);
    if (image)
        insert(key, *image);
}

void DecodedImageCache::retainLive(const DecodedImageKey &key, const QImage &image)
{
    // Creates the entry with no users the first time; each retainLive needs its own releaseLive.
    Live &live = m_live[key];
    live.image = image;
    ++live.users;
}

void DecodedImageCache::releaseLive(const DecodedImageKey &key)
{
    const auto it = m_live.find(key);
    if (it == m_live.end())
        return;
    if (--it->users <= 0)
        m_live.erase(it);
}

void DecodedImageCache::clear()
{
    m_order.clear();
    m_index.clear();
    m_bytes = 0;
    m_pending.clear();
    clearLive();
}

void DecodedImageCache::clearLive()
{
    // Emptied before the signal, so a releaseLive called by a handler finds no entry and does
    // nothing.
    m_live.clear();
    Q_EMIT liveCleared();
}

} // namespace telvora

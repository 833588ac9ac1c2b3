#pragma once
// The bytes of provider pictures (channel logos, posters): one file per address in the logo
// folder, kept 30 days, downloaded once per address at a time, and a failed address left alone
// for the rest of the run. A host that could not be reached is not asked again for a minute: a
// grid of posters on a host that is gone would otherwise try a connection for every tile.

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace telvora {

class HttpClient;

inline constexpr qint64 kLogoMaxBytes = 8 * 1024 * 1024;
inline constexpr std::chrono::hours kLogoFreshFor{24 * 30};

// The image source of one address: its own key, equal by address.
struct CachedLogoImage {
    QString url;
    bool operator==(const CachedLogoImage &) const = default;
    QString toString() const;
};
inline size_t qHash(const CachedLogoImage &image, size_t seed = 0)
{
    return qHash(image.url, seed);
}

// 15 s to connect, 20 s of silence ends a transfer, idle connections closed after 15 s, six
// connections per host. Made on first use, on the UI thread.
HttpClient &logoHttpClient();

// The addresses whose fetch runs now, with its shared result.
QHash<QString, QFuture<QByteArray>> &pendingLogoFetches();
// Addresses whose picture failed in this run; only ever grows.
QSet<QString> &failedLogoUrls();
void resetLogoFetchStateForTests();
// The inactivity time-out of the next client made (20 s otherwise).
void setLogoTransferTimeoutForTests(int ms);
inline constexpr int kUnreachableLogoHostHoldMs = 60'000;
// How long an unreachable host is left alone (a minute otherwise).
void setUnreachableLogoHostHoldForTests(int ms);

// Only these are ever read; any other scheme (file:, qrc:, data:, …) shows the placeholder.
bool isFetchableLogoUrl(const QString &url);

// SHA-1 of the UTF-8 address, 40 lower-case hex digits.
QString logoFileName(const QString &url);

// The body of a 200 answer. Fails with "HTTP <code>" (the body read to its end), "Too large"
// once more than 8 MiB arrived, or "Empty"; at once, with no connection, while the host is held
// as unreachable.
QCoro::Task<QByteArray> downloadLogo(QString url);

// A file younger than 30 days is served; otherwise the download is written to "<name>.part" and
// renamed over the file. When that fails a stale file is served instead.
QCoro::Task<QByteArray> loadLogoBytes(QString url);

// One loadLogoBytes per address at a time; every caller while it runs shares its result.
QFuture<QByteArray> fetchLogoBytes(const QString &url);

} // namespace telvora

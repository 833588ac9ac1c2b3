/*
 * Gets the bytes of a picture address from the disk cache or the network. fetchLogoBytes joins a
 * running fetch or starts runSharedFetch, which awaits loadLogoBytes; that one looks for a cached
 * file, calls downloadLogo when there is none fresh enough, and falls back to a stale file. File
 * work runs in workers on copied values. The shared tables and the client have no lock and are not
 * touched in those worker jobs, so the functions that use them belong on one thread.
 */
#include "shell/ui/logo_fetch.h"

#include "base/errors.h"
#include "base/http_client.h"
#include "base/http_connection_pool.h"
#include "base/http_stream_transport.h"
#include "base/workers.h"
#include "shell/shell_log.h"
#include "shell/ui/logo_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <chrono>
#include <memory>
#include <optional>

namespace telvora {

namespace {

std::unique_ptr<HttpClient> g_client;
QHash<QString, QFuture<QByteArray>> g_pending;
// Filled by the decoding code, not by the fetches here, so bytes that arrive but are no picture
// count as failed too. The fetch functions do not consult it; callers check it first.
QSet<QString> g_failed;
int g_transferTimeoutMs = 20'000;
// Host key -> when a connection to it last failed (steady milliseconds).
QHash<QString, qint64> g_unreachableHosts;
int g_unreachableHoldMs = kUnreachableLogoHostHoldMs;

// A steady clock, so that setting the system time neither lengthens nor shortens a host's hold.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct CachedFile {
    bool exists = false;
    QDateTime modified;
};

CachedFile statFile(const QString &path)
{
    const QFileInfo info(path);
    // A link is not one of our files; only a plain file counts. An empty one is what a write
    // on a full disk left in earlier runs: no entry.
    if (!info.exists() || info.isSymLink() || !info.isFile() || info.size() == 0)
        return {};
    return {true, info.lastModified()};
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("the cached picture could not be read."));
    return file.readAll();
}

// Only a file written to its last byte takes the entry's name; a failed write leaves no file.
void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile file(part);
    // The flush hands Qt's buffer to the system, so that a full disk shows up here. The size on
    // disk is compared once more after closing, before the old file is given up.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
                         file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError || QFileInfo(part).size() != bytes.size()) {
        QFile::remove(part);
        throw StateError(QStringLiteral("the picture could not be written."));
    }
    // The old file has to go first, because QFile::rename does not overwrite. remove also returns
    // false when there was no old file, so only a file that is still there counts as a failure.
    if (!QFile::remove(path) && QFile::exists(path)) {
        QFile::remove(part);
        throw StateError(QStringLiteral("the old picture could not be replaced."));
    }
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw StateError(QStringLiteral("the picture could not be renamed."));
    }
}

} // namespace

QString CachedLogoImage::toString() const
{
    return QStringLiteral("CachedLogoImage(\"%1\")").arg(url);
}

HttpClient &logoHttpClient()
{
    if (!g_client) {
        HttpClientOptions options;
        options.connectTimeoutMs = 15'000;
        options.receiveTimeoutMs = g_transferTimeoutMs;
        options.idleConnectionSeconds = 15;
        // The whole-answer client's connection pool allows six connections per host.
        g_client = std::make_unique<HttpClient>(options);
    }
    return *g_client;
}

QHash<QString, QFuture<QByteArray>> &pendingLogoFetches()
{
    return g_pending;
}

QSet<QString> &failedLogoUrls()
{
    return g_failed;
}

void resetLogoFetchStateForTests()
{
    g_pending.clear();
    g_failed.clear();
    g_client.reset();
    g_transferTimeoutMs = 20'000;
    g_unreachableHosts.clear();
    g_unreachableHoldMs = kUnreachableLogoHostHoldMs;
}

void setUnreachableLogoHostHoldForTests(int ms)
{
    g_unreachableHoldMs = ms;
}

void setLogoTransferTimeoutForTests(int ms)
{
    // A client keeps the options it was made with; dropping it makes the next logoHttpClient call
    // build one with the new time-out.
    g_client.reset();
    g_transferTimeoutMs = ms;
}

bool isFetchableLogoUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString logoFileName(const QString &url)
{
    // Hex digits only, so an address with slashes, or one longer than a file name may be, still
    // gives a usable name.
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QCoro::Task<QByteArray> downloadLogo(QString url)
{
    if (!isFetchableLogoUrl(url))
        throw HttpAddressError(QStringLiteral("Not an http or https address"));
    // The hold is kept per host key, not per address, so one failed connection also spares the
    // other pictures of that host.
    const QString host = HttpConnectionPool::hostKeyOf(QUrl(url));
    if (const auto held = g_unreachableHosts.constFind(host); held != g_unreachableHosts.constEnd()) {
        // With a hold of 60,000 ms, a failure at 5,000 is refused up to 64,999. At 65,000 the
        // entry is erased and the host is tried again; another failure enters it anew.
        if (steadyMs() - *held < g_unreachableHoldMs)
            throw HttpUnreachableError(QStringLiteral("The server could not be reached a moment ago."));
        g_unreachableHosts.erase(held);
    }
    HttpRequest request;
    request.url = url;
    request.maxBodyBytes = kLogoMaxBytes;
    HttpResponse response;
    try {
        auto sending = logoHttpClient().send(std::move(request));
        response = co_await sending;
    } catch (const HttpStatusError &error) {
        // The client read the body to its end already.
        throw HttpStatusError(error.status(), {});
    } catch (const HttpUnreachableError &) {
        // Only a failed connection starts a hold. An error status means that the host answered, so
        // its other pictures are still asked for.
        g_unreachableHosts.insert(host, steadyMs());
        throw;
    }
    // Other success codes are refused as well: a 206, for one, may carry just a part of the
    // picture.
    if (response.status != 200)
        throw HttpStatusError(response.status, {});
    if (response.body.isEmpty())
        throw HttpError(QStringLiteral("Empty"));
    co_return response.body;
}

QCoro::Task<QByteArray> loadLogoBytes(QString url)
{
    // Without a folder (read-only, full) pictures are still downloaded and shown, only not kept.
    QString path;
    try {
        auto dirFuture = logoCacheDir();
        const QString dir = co_await dirFuture;
        path = QDir(dir).filePath(logoFileName(url));
    } catch (const AppError &) {
        qCDebug(lcShell, "no logo folder; pictures are not kept in this run");
    }
    CachedFile cached;
    if (!path.isEmpty()) {
        auto statFuture = runInWorker([path] { return statFile(path); });
        cached = co_await statFuture;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A file written 29 days ago is read without a request, one of 31 days is downloaded again. A
    // modification time in the future gives a negative age and counts as fresh.
    if (cached.exists && cached.modified.msecsTo(now) < std::chrono::milliseconds(kLogoFreshFor).count()) {
        auto read = runInWorker([path] { return readFile(path); });
        co_return co_await read;
    }
    // The exception is carried out of the handler because co_await is not allowed inside a catch
    // block, and the stale file is read with one.
    std::exception_ptr failure;
    try {
        auto download = downloadLogo(url);
        QByteArray bytes = co_await download;
        if (!path.isEmpty()) {
            try {
                auto write = runInWorker([path, bytes] { writeFileAtomically(path, bytes); });
                co_await write;
            } catch (const AppError &) {
                // Shown all the same; the next run downloads it again.
                qCDebug(lcShell, "a picture could not be kept in the logo folder");
            }
        }
        co_return bytes;
    } catch (...) {
        failure = std::current_exception();
    }
    if (cached.exists) {
        auto read = runInWorker([path] { return readFile(path); });
        co_return co_await read;
    }
    std::rethrow_exception(failure);
}

namespace {

// Takes its arguments by value: the coroutine goes on after fetchLogoBytes has returned, when a
// reference to the caller's string could dangle.
QCoro::Task<void> runSharedFetch(QString url, std::shared_ptr<QPromise<QByteArray>> promise)
{
    try {
        auto loading = loadLogoBytes(url);
        QByteArray bytes = co_await loading;
        promise->addResult(std::move(bytes));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    // The entry goes before the promise finishes, so a caller that wakes up and asks for the
    // address again starts a new fetch instead of getting this finished one.
    g_pending.remove(url);
    promise->finish();
}

} // namespace

QFuture<QByteArray> fetchLogoBytes(const QString &url)
{
    if (const auto it = g_pending.constFind(url); it != g_pending.constEnd())
        return *it;
    auto promise = std::make_shared<QPromise<QByteArray>>();
    promise->start();
    QFuture<QByteArray> future = promise->future();
    // Entered before the coroutine starts. QCoro tasks run at once up to their first suspension,
    // and a fetch that ended in that stretch would remove its entry before it was there.
    g_pending.insert(url, future);
    runSharedFetch(url, promise);
    return future;
}

} // namespace telvora

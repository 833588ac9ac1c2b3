#pragma once
// The transport of every answer: HTTP/1.1 over QTcpSocket or QSslSocket with a bounded read
// buffer, read only when the chunk handler is done with the previous chunk. A slow consumer so
// leaves the rest of the answer in the kernel, and TCP holds the server back; a fast one sees
// every piece as it comes, so its own limits meet an answer that never ends. Streams use a
// connection of their own; whole answers take one from their client's pool and give it back
// when the server keeps it open.

#include "base/http_client.h"

#include <QObject>
#include <QUrl>

#include <memory>

namespace telvora {

class HttpConnectionPool;

// No connection could be made: the host is not found, refuses, or its network is unreachable.
class HttpUnreachableError : public HttpConnectionError {
public:
    using HttpConnectionError::HttpConnectionError;
};

// Wakes an awaiting coroutine on any progress of a transfer. Queued, so the coroutine resumes
// from the event loop, never inside another object's signal emission.
class TransferWaker : public QObject {
    Q_OBJECT
public:
    void wake();
Q_SIGNALS:
    void woke();

private:
    bool m_pending = false;
};

// Most redirects followed for one request.
constexpr int kMaxStreamRedirects = 10;
// Most of an error answer's body kept for HttpStatusError.
constexpr qsizetype kMaxErrorBodyBytes = 1 << 20;

struct HttpStreamPlan {
    QString address; // with its query
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray userAgent;
    int inactivityMs = 120'000;
    int headWaitMs = 120'000; // until the head of each answer
    std::optional<int> totalLimitMs;
    MinimumRate minimumRate;
    RedirectPolicy redirects = RedirectPolicy::Follow;
    qint64 readBufferBytes = 1 << 20;
    // The client's: its closing cancels the transfer. With keepConnections, connections come
    // from it and go back to it when the server keeps them open; else the request has a
    // connection of its own, closed after the answer.
    std::shared_ptr<HttpConnectionPool> pool;
    bool keepConnections = false;
    // A successful answer announcing a longer body is refused at its head (HttpTooLargeError).
    std::optional<qint64> maxAnnouncedBytes;
    qsizetype maxErrorBodyBytes = kMaxErrorBodyBytes;
    std::function<void(const HttpResponse &head)> onHead;
};

// The address as a URL; throws HttpAddressError unless it is an http or https address.
QUrl checkedHttpAddress(const QString &address);

QCoro::Task<HttpResponse> streamHttp(HttpStreamPlan plan, HttpClient::ChunkHandler onChunk);

} // namespace telvora

#pragma once
// The transport of streamed answers: one connection per request over QTcpSocket or QSslSocket
// with a bounded read buffer, read only when the chunk handler is done with the previous chunk.
// A slow consumer so leaves the rest of the answer in the kernel, and TCP holds the server back.

#include "base/http_client.h"

#include <QObject>
#include <QUrl>

namespace telvora {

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
};

// Most redirects followed for one request.
constexpr int kMaxStreamRedirects = 10;
// Most of an error answer's body kept for HttpStatusError.
constexpr qsizetype kMaxErrorBodyBytes = 1 << 20;

// The address as a URL; throws HttpAddressError unless it is an http or https address.
QUrl checkedHttpAddress(const QString &address);

QCoro::Task<HttpResponse> streamHttp(HttpStreamPlan plan, HttpClient::ChunkHandler onChunk);

} // namespace telvora

// The scripted parts of the test server: gates, answers and request records.

#include "support/http_test_server.h"

namespace telvora::test {

// Copies of a gate share this state, so a test can release the gate of which an answer or a
// waiting connection holds a copy.
HttpGate::HttpGate() : d(std::make_shared<detail::GateState>()) {}

void HttpGate::release()
{
    if (d->released)
        return;
    // Set before the signal, so that code resumed by it already sees the gate as released.
    d->released = true;
    emit d->opened();
}

bool HttpGate::isReleased() const
{
    return d->released;
}

int HttpGate::waiting() const
{
    // Connections count themselves in and out of this number, in waitOn and stopWaiting.
    return d->waiting;
}

HttpAnswer HttpAnswer::bytes(const QByteArray &body, const QByteArray &contentType)
{
    HttpAnswer answer;
    answer.body = body;
    if (!contentType.isEmpty())
        answer.withHeader("Content-Type", contentType);
    return answer;
}

HttpAnswer HttpAnswer::json(const QByteArray &body)
{
    return bytes(body, "application/json");
}

HttpAnswer HttpAnswer::status(int code, const QByteArray &body)
{
    HttpAnswer answer = bytes(body, body.isEmpty() ? QByteArray() : QByteArray("text/plain"));
    answer.statusCode = code;
    return answer;
}

HttpAnswer HttpAnswer::generated(qint64 size, Generator generator, const QByteArray &contentType)
{
    // The size is announced without asking the generator, which is called later with an offset and
    // a length.
    HttpAnswer answer = bytes({}, contentType);
    answer.generatedSize = size;
    answer.generator = std::move(generator);
    return answer;
}

HttpAnswer HttpAnswer::produced(Producer producer, const QByteArray &contentType)
{
    HttpAnswer answer = bytes({}, contentType);
    answer.producer = std::move(producer);
    // The size is unknown, so chunk framing has to mark the end; validate refuses such an answer
    // if it is switched to a length.
    answer.transfer = Transfer::Chunked;
    return answer;
}

HttpAnswer &HttpAnswer::withStatus(int code, const QByteArray &reasonPhrase)
{
    statusCode = code;
    reason = reasonPhrase;
    return *this;
}

HttpAnswer &HttpAnswer::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Appended, not replaced: a name given twice is sent twice. A Content-Length,
    // Transfer-Encoding or Connection given here suppresses the automatic one.
    headers.append({name, value});
    return *this;
}

HttpAnswer &HttpAnswer::withLength()
{
    transfer = Transfer::Length;
    return *this;
}

HttpAnswer &HttpAnswer::chunked(const QList<qint64> &sizes)
{
    transfer = Transfer::Chunked;
    // An empty list keeps the sizes set earlier, whereas inPieces replaces them even with an empty
    // list.
    if (!sizes.isEmpty())
        pieceSizes = sizes;
    return *this;
}

HttpAnswer &HttpAnswer::untilClose()
{
    transfer = Transfer::UntilClose;
    return *this;
}

HttpAnswer &HttpAnswer::inPieces(const QList<qint64> &sizes)
{
    pieceSizes = sizes;
    return *this;
}

HttpAnswer &HttpAnswer::delayHeaders(int ms)
{
    headerDelayMs = ms;
    return *this;
}

HttpAnswer &HttpAnswer::delayChunks(int ms)
{
    chunkDelayMs = ms;
    return *this;
}

HttpAnswer &HttpAnswer::stallAfter(qint64 bodyBytes, std::optional<HttpGate> release)
{
    // Without a gate the stall lasts until the connection ends. At 0 the head is sent and no body
    // byte follows.
    stallAt = bodyBytes;
    stallRelease = std::move(release);
    return *this;
}

HttpAnswer &HttpAnswer::abortAfter(qint64 bodyBytes)
{
    // The record of an aborted answer ends as not answered, even when this position equals the
    // body's size.
    abortAt = bodyBytes;
    return *this;
}

HttpAnswer &HttpAnswer::heldBy(const HttpGate &holder)
{
    gate = holder;
    return *this;
}

std::optional<qint64> HttpAnswer::bodySize() const
{
    if (producer)
        return std::nullopt;
    return generator ? generatedSize : body.size();
}

QByteArray HttpRequestRecord::header(const QByteArray &name) const
{
    // The first match wins. An absent header and an empty one both give an empty value; hasHeader
    // tells them apart.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpRequestRecord::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace telvora::test

#pragma once
// Reads one HTTP/1.1 answer from the bytes of a connection, in whatever pieces they come: the
// status line and headers, then the body by its length, in chunks, or up to the end of the
// connection. No input is held beyond the head and the current chunk-size line.

#include <QByteArray>
#include <QList>

#include <functional>
#include <utility>

namespace telvora {

// The media type of a Content-Type value, lower case, without parameters.
QByteArray httpMediaTypeOf(const QByteArray &contentType);

class HttpResponseParser {
public:
    using BodySink = std::function<void(const QByteArray &piece)>;

    // No body follows the head of an answer to HEAD.
    explicit HttpResponseParser(bool headRequest = false) : m_headRequest(headRequest) {}

    // Takes bytes of data from `offset` on and returns where it stopped: right after the head
    // (so the caller sees the status before any body byte), at the end of the answer, or at the
    // end of the data. Body bytes go to `sink`. Throws HttpConnectionError on a malformed answer.
    qsizetype feed(const QByteArray &data, qsizetype offset, const BodySink &sink);
    // The connection ended: completes a body that runs until the close, else throws
    // HttpConnectionError when the answer is cut short.
    void finishAtClose();

    bool headDone() const { return m_state != State::Head; }
    bool done() const { return m_state == State::Done; }
    // Once done: the server leaves the connection open for another request (HTTP/1.1 without
    // "Connection: close", or HTTP/1.0 with keep-alive) and the body did not run to the close.
    bool keepsConnection() const;
    // The answer gave no length and no chunks: its body ended only where the connection did,
    // so nothing tells a whole body from one cut short.
    bool bodyRanToClose() const { return m_untilClose; }
    int status() const { return m_status; }
    const QList<std::pair<QByteArray, QByteArray>> &headers() const { return m_headers; }
    // Case-insensitive; the first value, empty when absent.
    QByteArray header(const QByteArray &name) const;

    // Limits on what is held while reading.
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    static constexpr qsizetype kMaxChunkLineBytes = 1024;

private:
    enum class State { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailers, UntilClose, Done };

    bool parseHead(const QByteArray &head);
    void startBody();
    // Takes one line ending in LF into m_line; false when the data ran out first.
    bool takeLine(const QByteArray &data, qsizetype &at, qsizetype limit);
    qsizetype takeBody(const QByteArray &data, qsizetype at, State after, const BodySink &sink);

    bool m_headRequest;
    State m_state = State::Head;
    QByteArray m_line; // the head so far, or the current chunk-size or trailer line
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    qint64 m_left = 0; // bytes left of the body or of the current chunk
    qsizetype m_headBytes = 0;
    bool m_http11 = false;
    bool m_untilClose = false;
};

} // namespace telvora

/*
 * Turns the bytes of one answer into a status, a header list and body pieces, as a state machine
 * that can stop in the middle of a line or a body. feed() loops over m_state: head lines go
 * through takeLine() to parseHead(), which at the blank line has startBody() choose how the body
 * is framed. Body bytes then go to the sink without being stored, while an unfinished line waits
 * in m_line for the next call. Whoever owns the connection calls finishAtClose() when it ends,
 * since a body without a length has no other end.
 */
#include "base/http_response_parser.h"

#include "base/http_client.h"

namespace telvora {

namespace {

[[noreturn]] void unreadable()
{
    throw HttpConnectionError(QStringLiteral("The answer could not be read."));
}

void deliver(const QByteArray &data, qsizetype at, qsizetype length, const HttpResponseParser::BodySink &sink)
{
    if (length <= 0)
        return;
    // A piece that spans the whole input goes on as it is; only a part needs the new array from
    // mid().
    if (at == 0 && length == data.size())
        sink(data);
    else
        sink(data.mid(at, length));
}

} // namespace

QByteArray httpMediaTypeOf(const QByteArray &contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

QByteArray HttpResponseParser::header(const QByteArray &name) const
{
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// On false, `at` has still moved to the end of the data, which ends the loop in feed(). After true
// the caller must empty m_line, or the next line is appended to this one.
bool HttpResponseParser::takeLine(const QByteArray &data, qsizetype &at, qsizetype limit)
{
    const qsizetype end = data.indexOf('\n', at);
    const qsizetype stop = end < 0 ? data.size() : end;
    m_line.append(data.constData() + at, stop - at);
    at = end < 0 ? data.size() : end + 1;
    // Checked before the missing LF is looked at, so a line that never ends cannot grow m_line
    // without bound.
    if (m_line.size() > limit)
        unreadable();
    if (end < 0)
        return false;
    // The CR is cut only once the LF is here, as the two may come in different calls.
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    return true;
}

// Up to m_left bytes of body; `after` follows once they are all taken.
qsizetype HttpResponseParser::takeBody(const QByteArray &data, qsizetype at, State after, const BodySink &sink)
{
    // With m_left at 10 and 4 bytes at hand, 4 go out and 6 stay due for the next call.
    const qsizetype n = qsizetype(std::min<qint64>(m_left, data.size() - at));
    m_left -= n;
    if (m_left == 0)
        m_state = after;
    deliver(data, at, n, sink);
    return at + n;
}

qsizetype HttpResponseParser::feed(const QByteArray &data, qsizetype offset, const BodySink &sink)
{
    qsizetype at = offset;
    while (at < data.size() && m_state != State::Done) {
        switch (m_state) {
        case State::Head: {
            const qsizetype before = at;
            if (!takeLine(data, at, kMaxHeadBytes))
                break;
            const QByteArray line = std::exchange(m_line, QByteArray());
            m_headBytes += at - before;
            if (m_headBytes > kMaxHeadBytes)
                unreadable();
            if (parseHead(line))
                return at;
            break;
        }
        case State::Length:
            at = takeBody(data, at, State::Done, sink);
            break;
        case State::ChunkSize: {
            if (!takeLine(data, at, kMaxChunkLineBytes))
                break;
            const QByteArray line = std::exchange(m_line, QByteArray());
            // A chunk extension is ignored: "1a;x=y" is a chunk of 26 bytes.
            const qsizetype semicolon = line.indexOf(';');
            const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
            bool ok = false;
            const qint64 size = digits.toLongLong(&ok, 16);
            // The number parser takes a sign, so "-0" would pass as zero without the check of the
            // first character.
            if (!ok || size < 0 || digits.startsWith('-') || digits.startsWith('+'))
                unreadable();
            m_left = size;
            // The chunk of size zero ends the body and has no data of its own; what follows is
            // trailer lines up to a blank one.
            m_state = size == 0 ? State::Trailers : State::ChunkData;
            break;
        }
        case State::ChunkData:
            at = takeBody(data, at, State::ChunkEnd, sink);
            break;
        case State::ChunkEnd:
            if (!takeLine(data, at, kMaxChunkLineBytes))
                break;
            // Anything but a line end after the data means that the chunk did not have its stated
            // size.
            if (!std::exchange(m_line, QByteArray()).isEmpty())
                unreadable();
            m_state = State::ChunkSize;
            break;
        case State::Trailers:
            if (!takeLine(data, at, kMaxHeadBytes))
                break;
            if (std::exchange(m_line, QByteArray()).isEmpty())
                m_state = State::Done;
            break;
        case State::UntilClose:
            // The state stays as it is: more data is more body until finishAtClose() ends it.
            deliver(data, at, data.size() - at, sink);
            at = data.size();
            break;
        case State::Done:
            break;
        }
    }
    return at;
}

// One line of the head; true when the head is complete.
bool HttpResponseParser::parseHead(const QByteArray &line)
{
    if (m_status == 0) {
        if (line.isEmpty())
            return false; // stray blank lines before the status line are tolerated
        const QList<QByteArray> parts = line.split(' ');
        bool ok = false;
        const int status = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
        // The size check refuses forms such as "0200", which toInt() would read as 200.
        if (!parts[0].startsWith("HTTP/1.") || !ok || status < 100 || status > 999 || parts[1].size() != 3)
            unreadable();
        m_status = status;
        m_http11 = parts[0] != "HTTP/1.0";
        return false;
    }
    if (!line.isEmpty()) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            unreadable();
        m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        return false;
    }
    // An interim answer (100 Continue and the like) is followed by the real one.
    if (m_status < 200 && m_status != 101) {
        // A zero status makes the next line count as a status line, and the interim headers must
        // not mix with those of the real answer.
        m_status = 0;
        m_headers.clear();
        m_headBytes = 0;
        return false;
    }
    startBody();
    return true;
}

void HttpResponseParser::startBody()
{
    // These answers have no body even when their headers give a length; waiting for one would hang
    // until the close.
    if (m_headRequest || m_status < 200 || m_status == 204 || m_status == 304) {
        m_state = State::Done;
        return;
    }
    const QByteArray coding = header("Transfer-Encoding").trimmed().toLower();
    if (!coding.isEmpty() && coding != "identity") {
        // Only chunked is asked for; any other coding cannot be undone here.
        if (coding != "chunked")
            unreadable();
        m_state = State::ChunkSize;
        return;
    }
    // Reached only without a transfer coding, so a length sent beside "chunked" is ignored.
    const QByteArray length = header("Content-Length").trimmed();
    if (length.isEmpty()) {
        m_state = State::UntilClose;
        m_untilClose = true;
        return;
    }
    bool ok = false;
    m_left = length.toLongLong(&ok);
    if (!ok || m_left < 0 || length.startsWith('+'))
        unreadable();
    // A zero length must end here, because feed() leaves the Length state only when another byte
    // comes.
    m_state = m_left == 0 ? State::Done : State::Length;
}

namespace {

// Compares whole list items: "Keep-Alive, Upgrade" holds "keep-alive", but "closed" does not hold
// "close".
bool hasToken(const QByteArray &value, const char *token)
{
    for (const QByteArray &part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool HttpResponseParser::keepsConnection() const
{
    if (!done() || m_untilClose)
        return false;
    const QByteArray connection = header("Connection");
    return m_http11 ? !hasToken(connection, "close") : hasToken(connection, "keep-alive");
}

void HttpResponseParser::finishAtClose()
{
    if (m_state == State::UntilClose)
        m_state = State::Done;
    if (m_state != State::Done)
        throw HttpConnectionError(QStringLiteral("The server closed the connection."));
}

} // namespace telvora

#pragma once
// Cuts a streamed JSON array into the bytes of its elements, chunk by chunk, so that a long
// answer is never held whole: only the element still open is kept. It works on bytes: every
// character it looks at is ASCII, and no byte of a multi-byte UTF-8 sequence is, so an element
// is decoded whole and a sequence split between chunks reads as it would unsplit.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>

#include <functional>
#include <vector>

namespace telvora {

// An element longer than this is refused (an unclosed string in an endless body would
// otherwise grow without end).
inline constexpr qsizetype kMaxJsonElementBytes = 64 * 1024 * 1024;

class JsonArrayScanner {
public:
    // The bytes of the array's elements completed in this chunk, in order. Only objects and
    // arrays directly inside the top array are elements; other values there are skipped.
    // Bytes before the opening bracket other than blanks and a UTF-8 byte-order mark end the
    // scan (no array). Throws FormatError for an element over kMaxJsonElementBytes.
    std::vector<QByteArray> feed(QByteArrayView chunk);

    // The scan has ended: the array was closed, or the answer is not an array.
    bool done() const { return m_done; }
    // An opening bracket was seen.
    bool opened() const { return m_opened; }
    // The array was opened and closed.
    bool closed() const { return m_opened && m_done; }

private:
    int m_depth = 0;
    int m_markAt = 0; // bytes of a byte-order mark seen, while inside one
    bool m_inString = false;
    bool m_escape = false;
    bool m_done = false;
    bool m_elementOpen = false;
    bool m_opened = false;
    QByteArray m_buffer;
};

// The bytes of a streamed catalogue answer to its object elements: the scanner, then one JSON
// document per element, decoded whole (invalid UTF-8 reads as U+FFFD). An element the JSON
// parser refuses (broken, or a number out of range like 1e999) is skipped and counted; the
// rest goes on.
class JsonElementStream {
public:
    using Handler = std::function<void(const QJsonObject &element)>;
    // Past maxElements elements (objects or not) the answer fails with FormatError.
    JsonElementStream(Handler handler, qint64 maxElements);

    // Throws FormatError as soon as the answer shows it is not a list, or past maxElements.
    void feed(QByteArrayView bytes);
    // The end of the answer: throws FormatError when it was not a list or was cut short.
    void finish() const;

    qint64 elements() const { return m_elements; }
    qint64 skipped() const { return m_skipped; }

private:
    Handler m_handler;
    qint64 m_maxElements;
    JsonArrayScanner m_scanner;
    qint64 m_elements = 0;
    qint64 m_skipped = 0;
};

} // namespace telvora

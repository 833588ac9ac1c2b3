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

// An element longer than this is not kept (a real one is a few KiB at most): it is scanned to
// its end and given as refused.
inline constexpr qsizetype kMaxJsonElementBytes = 1 << 20;

class JsonArrayScanner {
public:
    explicit JsonArrayScanner(qsizetype maxElementBytes = kMaxJsonElementBytes) : m_maxElementBytes(maxElementBytes) {}

    // The bytes of the array's elements completed in this chunk, in order. Only objects and
    // arrays directly inside the top array are elements; other values there are skipped.
    // Bytes before the opening bracket other than blanks and a UTF-8 byte-order mark end the
    // scan (no array). An element over the limit is given as an empty text.
    std::vector<QByteArray> feed(QByteArrayView chunk);

    // The scan has ended: the array was closed, or the answer is not an array.
    bool done() const { return m_done; }
    // An opening bracket was seen.
    bool opened() const { return m_opened; }
    // The array was opened and closed.
    bool closed() const { return m_opened && m_done; }

private:
    // Appends to the open element, or drops it once it passes the limit.
    void keep(QByteArrayView piece);

    qsizetype m_maxElementBytes;
    bool m_overLimit = false; // the open element passed the limit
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
// parser refuses (broken, too deep, or a number out of range like 1e999) or one over the
// scanner's limit is skipped and counted; the rest goes on.
class JsonElementStream {
public:
    using Handler = std::function<void(const QJsonObject &element)>;
    // Past maxElements elements (objects or not) the answer fails with FormatError.
    JsonElementStream(Handler handler, qint64 maxElements, qsizetype maxElementBytes = kMaxJsonElementBytes);

    // Throws NotASourceError as soon as the answer shows it is not a list, and
    // SourceTooLargeError past maxElements.
    void feed(QByteArrayView bytes);
    // The end of the answer: throws NotASourceError when it was not a list, FormatError when it
    // was cut short. endedWithConnection: its body had no framing of its own, so an answer of
    // nothing at all may be one cut before its first byte.
    void finish(bool endedWithConnection = false) const;
    // The texts of those failures (those of a catalogue answer unless set).
    QString notAListMessage = QStringLiteral("The catalogue answer is not a list.");
    QString tooManyMessage = QStringLiteral("The catalogue has too many entries.");
    // When set, an answer that is only `{}`, `null` or nothing at all (blanks aside) is an empty
    // list: panels answer so for a kind the account has none of. Any other shape still fails, and
    // so does nothing at all that only the connection's end closed.
    bool noneAnswersAreEmpty = false;

    qint64 elements() const { return m_elements; }
    qint64 skipped() const { return m_skipped; }

private:
    Handler m_handler;
    qint64 m_maxElements;
    JsonArrayScanner m_scanner;
    qint64 m_elements = 0;
    qint64 m_skipped = 0;
    // The start of an answer that opened no list, as far as an empty answer could go.
    QByteArray m_head;
};

} // namespace telvora

#pragma once
// The XMLTV reader of the guide import: a plain byte search for programme elements in UTF-8,
// fed chunk by chunk, that keeps only the programmes overlapping a time window. Only the bytes
// of one unfinished element (or a few between elements) are held between chunks, and only what
// a kept programme needs (its channel and title) is decoded.

#include "catalogue/guide_store.h"
#include "catalogue/programme.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace telvora {

// A programme element still open past this many bytes is dropped like any malformed one, so a
// file that never closes one is not held whole.
inline constexpr qsizetype kXmltvMaxElementChars = qsizetype(4) << 20;
// The memory, estimated in bytes, that the parser may hold until the end of the file:
// programmes (kept, awaiting their end, or noted for their start), their titles and channels.
// The window of a panel of 100,000 channels (some 1.5 million programmes) fits well within it;
// an endless guide fails here instead of filling the memory.
inline constexpr qint64 kXmltvMaxHeldBytes = qint64(160) << 20;

class XmltvParser {
public:
    // Times in microseconds since the epoch: a programme is kept when it stops after
    // windowStart and starts before windowEnd. A programme without stop stops where the next
    // programme of its channel starts; the last one of a channel without stop is dropped.
    XmltvParser(qint64 windowStart, qint64 windowEnd, qsizetype maxElementChars = kXmltvMaxElementChars);

    // UTF-8 bytes, whole sequences or not; throws FormatError past the held limit.
    void feed(QByteArrayView chunk);
    // The same for text (as UTF-8).
    void feed(QStringView chunk);
    void setHeldLimit(qint64 bytes) { m_maxHeldBytes = bytes; }
    // Channel id -> its programmes sorted by start, channels in the order first seen. A
    // programme listed again with the same start, stop and title is kept once.
    HeldGuide finish();

    qint64 windowStart() const { return m_windowStart; }
    qint64 windowEnd() const { return m_windowEnd; }
    qint64 programmeCount() const { return m_count; }
    // Programme elements seen, and those whose times and channel could be read (kept or not).
    qint64 elementCount() const { return m_elements; }
    qint64 readCount() const { return m_read; }
    // The bytes held between chunks, for tests.
    qsizetype carrySize() const { return m_carry.size(); }

private:
    // A programme without stop ends where the next one of its channel (by start) begins.
    struct OpenEnded {
        qint64 start;
        quint32 title;
    };
    // What a channel's programmes without stop need to learn their end. Of the programmes
    // outside the window only the nearest starts matter, so this stays as small as the window.
    struct ChannelBounds {
        std::optional<qint64> latestBeforeWindow;
        std::optional<qint64> earliestAfterWindow;
        std::vector<qint64> startsInWindow; // of programmes not kept
        std::optional<OpenEnded> openBeforeWindow;
        std::vector<OpenEnded> open; // starting inside the window
    };

    // s: the element's "<programme", e: the index of its "</programme>", or just past its
    // start tag when it closes there.
    void parseProgramme(QByteArrayView text, qsizetype s, qsizetype e);
    void noteStart(QByteArrayView channel, qint64 start);
    void closeOpenEnded();
    void hold(qint64 bytes);
    quint32 titleIndexOf(const QString &title);
    void keep(std::vector<HeldProgramme> &channel, qint64 start, qint64 stop, quint32 title);
    ChannelBounds &boundsOf(QByteArrayView channel);

    qint64 m_windowStart;
    qint64 m_windowEnd;
    qsizetype m_maxElementChars;
    HeldGuide m_guide;
    // By the channel's bytes: most programmes are never kept, and their channel never decoded.
    QHash<QByteArray, qsizetype> m_channelIndex;
    QHash<QByteArray, ChannelBounds> m_bounds;
    // Programmes come grouped by channel: the last channel's bounds, until the next insertion
    // (which may move them).
    QByteArray m_lastBoundsKey;
    ChannelBounds *m_lastBounds = nullptr;
    // Titles repeat across channels and days: each is held once, programmes name its index.
    QHash<QString, quint32> m_titleIndex;
    QByteArray m_carry;
    // When the carry begins with an element whose end is not in it yet: where the search for
    // that end goes on, relative to the carry.
    qsizetype m_resumeClose = -1;
    // The same for the end of its start tag, while that is not in the carry yet.
    qsizetype m_resumeTag = -1;
    qint64 m_count = 0;
    qint64 m_elements = 0;
    qint64 m_read = 0;
    qint64 m_maxHeldBytes = kXmltvMaxHeldBytes;
    qint64 m_heldBytes = 0;
};

// "YYYYMMDDhhmm[ss][ +hhmm|-hhmm| zone name]" to microseconds since the epoch; none when
// malformed or when a field is out of range (month 13, day 31 of April, hour 24, offset
// +2400). A zone name not known stays UTC.
std::optional<qint64> parseXmltvTime(std::optional<QStringView> text);
// The same for UTF-8 bytes.
std::optional<qint64> parseXmltvTime(std::optional<QByteArrayView> utf8);
// The value of the attribute in a start tag's attribute text, in double or single quotes
// (blanks around the "=" allowed).
std::optional<QStringView> xmlAttribute(QStringView tag, QStringView name);
std::optional<QByteArrayView> xmlAttribute(QByteArrayView tag, QByteArrayView name);
// An element's text: trimmed, CDATA unwrapped, the named, decimal and hexadecimal references
// replaced ("&amp;" last); references that name no character stay as written.
QString decodeXmlText(QStringView text);

} // namespace telvora

// The guide's bytes to the XMLTV parser: the encoding, the sequences cut between chunks, and
// whether the answer is a whole guide at all.

#include "sources/guide_import.h"

#include "base/errors.h"
#include "catalogue/text.h"
#include "sources/source_bounds.h"


#include <algorithm>
#include <cstring>

namespace telvora {

GuideByteParser::GuideByteParser(qint64 windowStart, qint64 windowEnd, QString invalidTextMessage,
                                 QString notAGuideMessage)
    : m_parser(windowStart, windowEnd),
      m_invalidTextMessage(std::move(invalidTextMessage)),
      m_notAGuideMessage(std::move(notAGuideMessage))
{
}

namespace {

// A search inside bytes from an index; -1 when absent.
qsizetype findBytes(QByteArrayView bytes, QByteArrayView needle, qsizetype from = 0)
{
    if (from >= bytes.size())
        return -1;
    const void *hit = memmem(bytes.data() + from, size_t(bytes.size() - from), needle.data(), size_t(needle.size()));
    return hit ? qsizetype(static_cast<const char *>(hit) - bytes.data()) : -1;
}

QByteArray joined(QByteArray head, QByteArrayView tail)
{
    head.append(tail);
    return head;
}

// Whether the character that starts at `at` (whole, in valid UTF-8) is white space.
bool isSpaceAt(QByteArrayView utf8, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80)
        return QChar::isSpace(lead);
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const QString c = QString::fromUtf8(utf8.sliced(at, std::min(length, utf8.size() - at)));
    return !c.isEmpty() && c.at(0).isSpace();
}

} // namespace

void GuideByteParser::noteGuideRoot(QByteArrayView utf8)
{
    if (m_sawRoot)
        return;
    if (!m_sawText)
        m_sawText = !trimText(QString::fromUtf8(utf8)).isEmpty();
    const QByteArray probe = joined(m_rootTail, utf8);
    for (qsizetype at = findBytes(probe, "<tv"); at >= 0; at = findBytes(probe, "<tv", at + 1)) {
        if (at + 3 >= probe.size())
            break; // the next piece tells
        const char next = probe.at(at + 3);
        if (next == '>' || next == '/' || isSpaceAt(probe, at + 3)) {
            m_sawRoot = true;
            m_rootTail.clear();
            // <tv/>: an empty guide, closed in its own tag.
            const qsizetype close = probe.indexOf('>', at);
            if (close > 0 && probe.at(close - 1) == '/')
                m_sawEnd = true;
            if (close < 0) {
                m_inRootTag = true;
                m_rootTagLast = probe.back();
            }
            noteGuideEnd(QByteArrayView(probe).sliced(at));
            return;
        }
    }
    m_rootTail = probe.right(3);
}

void GuideByteParser::noteGuideEnd(QByteArrayView utf8)
{
    if (m_sawEnd)
        return;
    static constexpr QByteArrayView end("</tv>");
    // Across the last piece and this one, then within this one.
    const QByteArray joint = joined(m_endTail, utf8.first(std::min<qsizetype>(utf8.size(), end.size() - 1)));
    if (findBytes(joint, end) >= 0 || findBytes(utf8, end) >= 0) {
        m_sawEnd = true;
        m_endTail.clear();
        return;
    }
    m_endTail = utf8.size() >= end.size() - 1 ? utf8.last(end.size() - 1).toByteArray()
                                               : joined(m_endTail, utf8).right(end.size() - 1);
}

namespace {

// A declaration that does not end within this many bytes of the body is not one we read; the
// body is then UTF-8.
constexpr qsizetype kMaxDeclarationBytes = 1024;

bool isXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether what is there so far could still begin with the whole of the pattern.
bool mayStartWith(QByteArrayView bytes, QByteArrayView pattern)
{
    return bytes.size() < pattern.size() && pattern.startsWith(bytes);
}

// The value of encoding="..." (or '...') in an XML declaration; empty without one.
QByteArray declaredEncoding(QByteArrayView declaration)
{
    const qsizetype at = declaration.indexOf(QByteArrayView("encoding"));
    if (at < 0)
        return {};
    qsizetype i = at + 8;
    while (i < declaration.size() && isXmlBlank(declaration[i]))
        ++i;
    if (i >= declaration.size() || declaration[i] != '=')
        return {};
    ++i;
    while (i < declaration.size() && isXmlBlank(declaration[i]))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const char quote = declaration[i];
    const qsizetype end = declaration.indexOf(quote, i + 1);
    if (end < 0)
        return {};
    return declaration.sliced(i + 1, end - i - 1).toByteArray().toLower();
}

// The characters of Windows-1252 at 0x80-0x9F; its five unassigned bytes keep their code.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

bool GuideByteParser::decideEncoding(bool atEnd)
{
    // Only the first bytes tell, so the same body is read one way however its pieces are cut.
    // Blanks without end before a declaration are not held either.
    const QByteArrayView head = QByteArrayView(m_head).first(std::min(m_head.size(), kMaxDeclarationBytes));
    atEnd = atEnd || head.size() >= kMaxDeclarationBytes;
    const QByteArrayView bom("\xEF\xBB\xBF");
    m_encoding = Encoding::utf8;
    if (head.startsWith(bom))
        return true;
    if (!atEnd && mayStartWith(head, bom) && !head.isEmpty())
        return m_encoding = Encoding::undecided, false;
    qsizetype from = 0;
    while (from < head.size() && isXmlBlank(head[from]))
        ++from;
    const QByteArrayView rest = head.sliced(from);
    const QByteArrayView open("<?xml");
    if (!atEnd && (rest.isEmpty() || mayStartWith(rest, open)))
        return m_encoding = Encoding::undecided, false;
    if (!rest.startsWith(open))
        return true;
    const qsizetype close = rest.indexOf(QByteArrayView("?>"));
    if (close < 0) {
        if (!atEnd)
            return m_encoding = Encoding::undecided, false;
        return true;
    }
    const QByteArray name = declaredEncoding(rest.first(close));
    if (name == "iso-8859-1" || name == "iso8859-1" || name == "iso_8859-1" || name == "latin-1" || name == "latin1")
        m_encoding = Encoding::latin1;
    else if (name == "windows-1252" || name == "cp1252")
        m_encoding = Encoding::windows1252;
    return true;
}

// Where the last UTF-8 sequence of the bytes starts when they cut it, else their size.
static qsizetype completeUtf8Length(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(n, 3); ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if (c < 0x80)
            return n; // ASCII ends it
        if (c >= 0xC0) {
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            return back < length ? n - back : n;
        }
    }
    return n;
}

// The length of the sequence a lead byte opens (any other byte counts as a sequence of one).
static qsizetype utf8SequenceLength(char lead)
{
    const auto c = static_cast<unsigned char>(lead);
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

void GuideByteParser::feedDecoded(QByteArrayView bytes)
{
    if (m_encoding != Encoding::utf8) {
        QString text = QString::fromLatin1(bytes);
        if (m_encoding == Encoding::windows1252) {
            for (QChar &c : text) {
                if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
                    c = QChar(kWindows1252High[c.unicode() - 0x80]);
            }
        }
        feedUtf8(text.toUtf8());
        return;
    }
    // Whole sequences only: the one the last piece cut is completed from this one first. Both
    // are checked before any is read, as the whole piece would be.
    if (!m_cutSequence.isEmpty()) {
        const qsizetype missing = utf8SequenceLength(m_cutSequence.front()) - m_cutSequence.size();
        const qsizetype take = std::min(missing, bytes.size());
        m_cutSequence.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (take < missing)
            return;
    }
    const qsizetype complete = completeUtf8Length(bytes);
    const QByteArrayView whole = bytes.first(complete);
    if (!QByteArrayView(m_cutSequence).isValidUtf8() || !whole.isValidUtf8())
        throw FormatError(m_invalidTextMessage);
    if (!m_cutSequence.isEmpty())
        feedUtf8(std::exchange(m_cutSequence, {}));
    m_cutSequence = bytes.sliced(complete).toByteArray();
    feedUtf8(whole);
}

void GuideByteParser::feedUtf8(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return;
    if (m_inRootTag) {
        for (const char c : utf8) {
            if (c == '>') {
                m_inRootTag = false;
                if (m_rootTagLast == '/')
                    m_sawEnd = true;
                break;
            }
            m_rootTagLast = c;
        }
    }
    const bool rootBefore = m_sawRoot;
    noteGuideRoot(utf8);
    if (rootBefore)
        noteGuideEnd(utf8);
    m_parser.feed(utf8);
}

void GuideByteParser::feed(QByteArrayView bytes)
{
    if (m_encoding != Encoding::undecided) {
        feedDecoded(bytes);
        return;
    }
    m_head.append(bytes);
    if (decideEncoding(false))
        feedDecoded(std::exchange(m_head, {}));
}

HeldGuide GuideByteParser::finish()
{
    if (m_encoding == Encoding::undecided) {
        decideEncoding(true);
        feedDecoded(std::exchange(m_head, {}));
    }
    // A sequence cut by the end of the body.
    if (!m_cutSequence.isEmpty())
        throw FormatError(m_invalidTextMessage);
    if (m_sawText && (!m_sawRoot || !m_sawEnd))
        throw FormatError(m_notAGuideMessage);
    // The newline is ours: the parser's last piece of text is read.
    m_parser.feed(QByteArrayView("\n"));
    // Storing nothing would replace the guide with an empty one.
    if (m_parser.elementCount() > 0 && m_parser.readCount() == 0)
        throw NothingUsableError(SourceKind::guide, m_parser.elementCount());
    return m_parser.finish();
}

} // namespace telvora

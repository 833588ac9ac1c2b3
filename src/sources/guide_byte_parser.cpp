// The guide's bytes to the XMLTV parser: the encoding, the sequences cut between chunks, and
// whether the answer is a whole guide at all.

#include "sources/guide_import.h"

#include "base/errors.h"
#include "catalogue/text.h"
#include "sources/source_bounds.h"


#include <QStringDecoder>

namespace telvora {

GuideByteParser::GuideByteParser(qint64 windowStart, qint64 windowEnd, QString invalidTextMessage,
                                 QString notAGuideMessage)
    : m_parser(windowStart, windowEnd),
      m_invalidTextMessage(std::move(invalidTextMessage)),
      m_notAGuideMessage(std::move(notAGuideMessage))
{
}

void GuideByteParser::noteGuideRoot(const QString &text)
{
    if (m_sawRoot)
        return;
    if (!m_sawText)
        m_sawText = !trimText(text).isEmpty();
    const QString probe = m_rootTail + text;
    for (qsizetype at = probe.indexOf(u"<tv"); at >= 0; at = probe.indexOf(u"<tv", at + 1)) {
        if (at + 3 >= probe.size())
            break; // the next piece tells
        const QChar next = probe.at(at + 3);
        if (next == u'>' || next == u'/' || next.isSpace()) {
            m_sawRoot = true;
            m_rootTail.clear();
            // <tv/>: an empty guide, closed in its own tag.
            const qsizetype close = probe.indexOf(u'>', at);
            if (close > 0 && probe.at(close - 1) == u'/')
                m_sawEnd = true;
            if (close < 0) {
                m_inRootTag = true;
                m_rootTagLast = probe.back();
            }
            noteGuideEnd(probe.sliced(at));
            return;
        }
    }
    m_rootTail = probe.right(3);
}

void GuideByteParser::noteGuideEnd(const QString &text)
{
    if (m_sawEnd)
        return;
    const QString probe = m_endTail + text;
    if (probe.contains(u"</tv>")) {
        m_sawEnd = true;
        m_endTail.clear();
        return;
    }
    m_endTail = probe.right(4);
}

namespace {

// A declaration longer than this is not one we read; the body is then UTF-8.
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
    const QByteArrayView head(m_head);
    // Blanks without end before a declaration are not held either.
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

QString GuideByteParser::decode(QByteArrayView bytes)
{
    if (m_encoding == Encoding::utf8) {
        // Whole sequences only, each call on its own: no decoder state crosses a chunk.
        QByteArray joined = std::exchange(m_cutSequence, {});
        joined.append(bytes);
        const qsizetype complete = completeUtf8Length(joined);
        m_cutSequence = joined.sliced(complete);
        // Checked whole: a decoder would keep a sequence cut at the end of the piece to itself.
        const QByteArrayView whole = QByteArrayView(joined).first(complete);
        if (!whole.isValidUtf8())
            throw FormatError(m_invalidTextMessage);
        // A byte-order mark is dropped at the start of the body only: one at the start of a later
        // piece is text like any other, as it is when the body is read whole.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(whole);
        if (std::exchange(m_atBodyStart, m_atBodyStart && text.isEmpty()) && text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    QString text = QString::fromLatin1(bytes);
    if (m_encoding == Encoding::windows1252) {
        for (QChar &c : text) {
            if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
                c = QChar(kWindows1252High[c.unicode() - 0x80]);
        }
    }
    return text;
}

void GuideByteParser::feedDecoded(QByteArrayView bytes)
{
    const QString text = decode(bytes);
    if (m_inRootTag) {
        for (const QChar c : text) {
            if (c == u'>') {
                m_inRootTag = false;
                if (m_rootTagLast == u'/')
                    m_sawEnd = true;
                break;
            }
            m_rootTagLast = c;
        }
    }
    const bool rootBefore = m_sawRoot;
    noteGuideRoot(text);
    if (rootBefore)
        noteGuideEnd(text);
    m_parser.feed(text);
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

ProgrammesByChannel GuideByteParser::finish()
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
    m_parser.feed(u"\n");
    // Storing nothing would replace the guide with an empty one.
    if (m_parser.elementCount() > 0 && m_parser.readCount() == 0)
        throw NothingUsableError(SourceKind::guide, m_parser.elementCount());
    return m_parser.finish();
}

} // namespace telvora

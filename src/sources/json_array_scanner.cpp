#include "sources/json_array_scanner.h"

#include "base/errors.h"
#include "sources/source_bounds.h"

#include <QJsonDocument>
#include <QString>

#include <algorithm>

namespace telvora {

namespace {

const char kMark[] = "\xEF\xBB\xBF";

// `{}` or `null` with a few blanks around: more bytes than this are some other answer.
constexpr qsizetype kNoneAnswerBytes = 64;

// The answer without its byte-order mark (or the start of one) and the blanks around it.
QByteArrayView noneAnswerCore(QByteArrayView head)
{
    const QByteArrayView mark(kMark, 3);
    if (head.startsWith(mark))
        head = head.sliced(3);
    else if (head.size() < 3 && mark.startsWith(head))
        head = {};
    return head.trimmed();
}

bool isNoneAnswer(QByteArrayView head)
{
    const QByteArrayView core = noneAnswerCore(head);
    return core.isEmpty() || core == QByteArrayView("null") ||
           (core.size() >= 2 && core.front() == '{' && core.back() == '}' &&
            core.sliced(1, core.size() - 2).trimmed().isEmpty());
}

// What has come so far may still end as one.
bool mayBeNoneAnswer(QByteArrayView head)
{
    if (head.size() > kNoneAnswerBytes)
        return false;
    const QByteArrayView core = noneAnswerCore(head);
    return isNoneAnswer(head) || QByteArrayView("null").startsWith(core) || core == QByteArrayView("{");
}

} // namespace

void JsonArrayScanner::keep(QByteArrayView piece)
{
    if (m_overLimit)
        return;
    if (m_buffer.size() + piece.size() > m_maxElementBytes) {
        m_overLimit = true;
        m_buffer = QByteArray();
        return;
    }
    m_buffer.append(piece);
}

std::vector<QByteArray> JsonArrayScanner::feed(QByteArrayView chunk)
{
    std::vector<QByteArray> result;
    if (m_done)
        return result;
    qsizetype start = m_elementOpen ? 0 : -1;
    const qsizetype n = chunk.size();
    const char *text = chunk.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (m_inString) {
            if (m_escape)
                m_escape = false;
            else if (c == '\\')
                m_escape = true;
            else if (c == '"')
                m_inString = false;
            continue;
        }
        if (m_depth == 0) {
            if (m_markAt > 0) {
                // Inside a byte-order mark: only its own bytes may follow.
                if (c != kMark[m_markAt]) {
                    m_done = true;
                    return result;
                }
                m_markAt = (m_markAt + 1) % 3;
            } else if (c == '[') {
                m_depth = 1;
                m_opened = true;
            } else if (c == kMark[0]) {
                m_markAt = 1;
            } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                m_done = true;
                return result;
            }
            continue;
        }
        switch (c) {
        case '"':
            m_inString = true;
            break;
        case '{':
        case '[':
            if (m_depth == 1) {
                m_elementOpen = true;
                start = i;
            }
            ++m_depth;
            break;
        case '}':
        case ']':
            --m_depth;
            if (m_depth == 0) {
                m_done = true;
                return result;
            }
            if (m_depth == 1 && m_elementOpen) {
                const QByteArrayView piece = chunk.sliced(start, i - start + 1);
                if (m_buffer.isEmpty() && !m_overLimit)
                    result.push_back(piece.size() > m_maxElementBytes ? QByteArray() : piece.toByteArray());
                else {
                    keep(piece);
                    result.push_back(std::exchange(m_buffer, QByteArray()));
                }
                m_overLimit = false;
                m_elementOpen = false;
                start = -1;
            }
            break;
        default:
            break;
        }
    }
    if (m_elementOpen)
        keep(chunk.sliced(start));
    return result;
}

JsonElementStream::JsonElementStream(Handler handler, qint64 maxElements, qsizetype maxElementBytes)
    : m_handler(std::move(handler)), m_maxElements(maxElements), m_scanner(maxElementBytes)
{
}

void JsonElementStream::feed(QByteArrayView bytes)
{
    if (noneAnswersAreEmpty && !m_scanner.opened() && m_head.size() <= kNoneAnswerBytes)
        m_head.append(bytes.first(std::min(bytes.size(), kNoneAnswerBytes + 1 - m_head.size())));
    for (const QByteArray &element : m_scanner.feed(bytes)) {
        if (++m_elements > m_maxElements)
            throw SourceTooLargeError(SourceKind::catalogue, tooManyMessage);
        // Over the scanner's limit.
        if (element.isEmpty()) {
            ++m_skipped;
            continue;
        }
        // Tolerant like a whole answer: invalid bytes become U+FFFD rather than lose the entry.
        const QByteArray text = element.isValidUtf8() ? element : QString::fromUtf8(element).toUtf8();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError) {
            ++m_skipped;
            continue;
        }
        if (doc.isObject())
            m_handler(doc.object());
    }
    // An error object or a maintenance page: no need to read the rest.
    if (m_scanner.done() && !m_scanner.opened() && !(noneAnswersAreEmpty && mayBeNoneAnswer(m_head)))
        throw NotASourceError(SourceKind::catalogue, notAListMessage);
}

void JsonElementStream::finish(bool endedWithConnection) const
{
    const auto cutShort = [] { return FormatError(QStringLiteral("The catalogue answer was cut short.")); };
    if (!m_scanner.opened()) {
        if (noneAnswersAreEmpty && isNoneAnswer(m_head)) {
            // `{}` and `null` end by themselves; nothing at all is whole only when the answer's
            // length or chunks said so.
            if (endedWithConnection && noneAnswerCore(m_head).isEmpty())
                throw cutShort();
            return;
        }
        throw NotASourceError(SourceKind::catalogue, notAListMessage);
    }
    // A cut connection must not pass for a complete (shorter) list.
    if (!m_scanner.closed())
        throw cutShort();
}

} // namespace telvora

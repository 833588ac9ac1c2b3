#include "sources/json_array_scanner.h"

#include "base/errors.h"

namespace telvora {

namespace {

void appendChecked(QString &buffer, QStringView piece)
{
    if (buffer.size() + piece.size() > kMaxJsonElementChars)
        throw FormatError(QStringLiteral("A catalogue entry is too long."));
    buffer.append(piece);
}

} // namespace

std::vector<QString> JsonArrayScanner::feed(QStringView chunk)
{
    std::vector<QString> result;
    if (m_done)
        return result;
    qsizetype start = m_elementOpen ? 0 : -1;
    const qsizetype n = chunk.size();
    const char16_t *text = chunk.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (m_inString) {
            if (m_escape)
                m_escape = false;
            else if (c == u'\\')
                m_escape = true;
            else if (c == u'"')
                m_inString = false;
            continue;
        }
        if (m_depth == 0) {
            if (c == u'[') {
                m_depth = 1;
                m_opened = true;
            } else if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\xFEFF') {
                m_done = true;
                return result;
            }
            continue;
        }
        switch (c) {
        case u'"':
            m_inString = true;
            break;
        case u'{':
        case u'[':
            if (m_depth == 1) {
                m_elementOpen = true;
                start = i;
            }
            ++m_depth;
            break;
        case u'}':
        case u']':
            --m_depth;
            if (m_depth == 0) {
                m_done = true;
                return result;
            }
            if (m_depth == 1 && m_elementOpen) {
                const QStringView piece = chunk.mid(start, i - start + 1);
                if (m_buffer.isEmpty()) {
                    if (piece.size() > kMaxJsonElementChars)
                        throw FormatError(QStringLiteral("A catalogue entry is too long."));
                    result.push_back(piece.toString());
                } else {
                    appendChecked(m_buffer, piece);
                    result.push_back(std::move(m_buffer));
                    m_buffer = QString();
                }
                m_elementOpen = false;
                start = -1;
            }
            break;
        default:
            break;
        }
    }
    if (m_elementOpen)
        appendChecked(m_buffer, chunk.mid(start));
    return result;
}

} // namespace telvora

#pragma once
// Cuts a streamed JSON array into the texts of its elements, chunk by chunk, so that a long
// answer is never held whole: only the element still open is kept.

#include <QString>
#include <QStringView>

#include <vector>

namespace telvora {

// An element longer than this is refused (an unclosed string in an endless body would
// otherwise grow without end).
inline constexpr qsizetype kMaxJsonElementChars = 64 * 1024 * 1024;

class JsonArrayScanner {
public:
    // The texts of the array's elements completed in this chunk, in order. Only objects and
    // arrays directly inside the top array are elements; other values there are skipped.
    // Text before the opening bracket other than blanks and U+FEFF ends the scan (no array).
    // Throws FormatError for an element over kMaxJsonElementChars.
    std::vector<QString> feed(QStringView chunk);

    // The scan has ended: the array was closed, or the answer is not an array.
    bool done() const { return m_done; }
    // An opening bracket was seen.
    bool opened() const { return m_opened; }
    // The array was opened and closed.
    bool closed() const { return m_opened && m_done; }

private:
    int m_depth = 0;
    bool m_inString = false;
    bool m_escape = false;
    bool m_done = false;
    bool m_elementOpen = false;
    bool m_opened = false;
    QString m_buffer;
};

} // namespace telvora

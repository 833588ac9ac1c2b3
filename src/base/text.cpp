/*
 * Narrows two indices inwards and returns the text itself when nothing was cut.
 */
#include "base/text.h"

namespace telvora {

QString trimText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text.at(begin).unicode()))
        ++begin;
    // For an all-space text begin has already reached end, so this stops at once.
    while (end > begin && isTrimmedSpace(text.at(end - 1).unicode()))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

} // namespace telvora

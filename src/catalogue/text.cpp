#include "catalogue/text.h"

#include <QRegularExpression>
#include <QSet>

namespace telvora {

namespace {

// The bars that a run collapses into one "|"; the double bars count once turned into "|".
bool isBarLike(char16_t c)
{
    switch (c) {
    case u'|':
    case u'\u00A6':
    case u'\u01C0':
    case u'\u2016':
    case u'\u2223':
    case u'\u2225':
    case u'\u2502':
    case u'\u2503':
    case u'\u2551':
    case u'\uFF5C':
        return true;
    default:
        return false;
    }
}

// What may separate the bars of one run: the patterns' white space and the zero-width marks.
bool isRunGap(char16_t c)
{
    // The trimmed set without U+0085, which the patterns' white space leaves out.
    return (c != 0x85 && isTrimmedSpace(c)) || (c >= 0x200B && c <= 0x200D);
}

// The three replacements in one pass: a bar run (a bar, then gaps and bars, ending on a bar)
// gives one "|", a run of two or more spaces or tabs one space, a lone bar or tab stays.
// Runs of spaces never cross a bar run, so doing both in one pass gives the same text as doing
// them one after the other.
QString repaired(const QString &text)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype k = 0;
    for (qsizetype i = 0; i < n;) {
        const char16_t c = s[i];
        if (isBarLike(c)) {
            qsizetype end = i + 1; // just past the run's last bar
            for (qsizetype j = i + 1; j < n; ++j) {
                if (isBarLike(s[j]))
                    end = j + 1;
                else if (!isRunGap(s[j]))
                    break;
            }
            const bool doubleBar = c == u'\u2016' || c == u'\u2551' || c == u'\u2225';
            o[k++] = end > i + 1 || doubleBar ? u'|' : c;
            i = end;
        } else if (c == u' ' || c == u'\t') {
            qsizetype j = i + 1;
            while (j < n && (s[j] == u' ' || s[j] == u'\t'))
                ++j;
            o[k++] = j - i > 1 ? u' ' : c;
            i = j;
        } else {
            o[k++] = c;
            ++i;
        }
    }
    out.truncate(k);
    return out;
}

// The white-space class of the name patterns, written out: PCRE's \s is ASCII-only without
// UCP and leaves out U+FEFF with it.
#define TELVORA_SPACE u"\\t\\n\\x0B\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"

const QRegularExpression &tagPrefix()
{
    thread_local const QRegularExpression re(QString::fromUtf16(
        u"^[" TELVORA_SPACE u"]*(?:[|\\[(][" TELVORA_SPACE u"]*)?[A-Z]{2,4}(?:[-_][A-Z0-9]{1,3})?["
        TELVORA_SPACE u"]*(?:[|:\\])]|[" TELVORA_SPACE u"]-[" TELVORA_SPACE u"])[" TELVORA_SPACE u"]*"));
    return re;
}

#undef TELVORA_SPACE

bool needsRepair(const QString &text)
{
    char16_t previous = 0;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u' ') {
            if (previous == u' ')
                return true;
        } else if (c == u'\t' || c == u'|' || (c >= 0xA6 && isBarLike(c))) {
            return true;
        }
        previous = c;
    }
    return false;
}

} // namespace

bool isTrimmedSpace(char16_t c)
{
    if (c >= 0x09 && c <= 0x0D)
        return true;
    switch (c) {
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QString trimText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isTrimmedSpace(text.at(end - 1).unicode()))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

QString lowerText(const QString &text)
{
    return text.toLower();
}

QString boundedText(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype end = maxChars;
    if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.first(end);
}

QString normaliseName(const QString &input)
{
    const QString text = boundedText(input, kMaxRecordTextChars);
    if (!needsRepair(text))
        return trimText(text);
    return trimText(repaired(text));
}

namespace {
QSet<QString> &internPool()
{
    thread_local QSet<QString> pool;
    return pool;
}
} // namespace

QString internCategory(const QString &text)
{
    QSet<QString> &pool = internPool();
    auto it = pool.constFind(text);
    if (it != pool.constEnd())
        return *it;
    pool.insert(text);
    return text;
}

int internPoolSize()
{
    return int(internPool().size());
}

QString channelDisplayName(const QString &name)
{
    const QRegularExpression &re = tagPrefix();
    QString rest = name;
    for (;;) {
        const QRegularExpressionMatch m = re.match(rest);
        if (!m.hasMatch() || m.capturedEnd() >= rest.size())
            break;
        rest = rest.mid(m.capturedEnd());
    }
    rest = trimText(rest);
    return rest.isEmpty() ? name : rest;
}

int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace telvora

#include "catalogue/text.h"

#include <QRegularExpression>
#include <QSet>

namespace telvora {

namespace {

// The white-space class of the name patterns, written out: PCRE's \s is ASCII-only without
// UCP and leaves out U+FEFF with it.
#define TELVORA_SPACE u"\\t\\n\\x0B\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"
#define TELVORA_BARS u"|\\x{00A6}\\x{01C0}\\x{2223}\\x{2502}\\x{2503}\\x{FF5C}"

// Compiled once per thread: matching is then never shared between threads.
const QRegularExpression &barRun()
{
    thread_local const QRegularExpression re(QString::fromUtf16(
        u"[" TELVORA_BARS u"](?:[" TELVORA_SPACE u"\\x{200B}-\\x{200D}]*[" TELVORA_BARS u"])+"));
    return re;
}

const QRegularExpression &spaceRun()
{
    thread_local const QRegularExpression re(QStringLiteral("[ \\t]{2,}"));
    return re;
}

const QRegularExpression &tagPrefix()
{
    thread_local const QRegularExpression re(QString::fromUtf16(
        u"^[" TELVORA_SPACE u"]*(?:[|\\[(][" TELVORA_SPACE u"]*)?[A-Z]{2,4}(?:[-_][A-Z0-9]{1,3})?["
        TELVORA_SPACE u"]*(?:[|:\\])]|[" TELVORA_SPACE u"]-[" TELVORA_SPACE u"])[" TELVORA_SPACE u"]*"));
    return re;
}

#undef TELVORA_SPACE
#undef TELVORA_BARS

bool needsRepair(const QString &text)
{
    char16_t previous = 0;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\t':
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
        case u' ':
            if (previous == u' ')
                return true;
            break;
        default:
            break;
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

QString normaliseName(const QString &text)
{
    if (!needsRepair(text))
        return trimText(text);
    QString repaired = text;
    repaired.replace(QChar(0x2016), QLatin1Char('|'))
        .replace(QChar(0x2551), QLatin1Char('|'))
        .replace(QChar(0x2225), QLatin1Char('|'));
    repaired.replace(barRun(), QStringLiteral("|"));
    repaired.replace(spaceRun(), QStringLiteral(" "));
    return trimText(repaired);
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

} // namespace telvora

#include "sources/xmltv_parser.h"

#include "base/errors.h"
#include "catalogue/text.h"
#include "sources/source_bounds.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace telvora {

namespace {

constexpr QByteArrayView kOpen("<programme");
constexpr QByteArrayView kClose("</programme>");
constexpr QByteArrayView kTitleOpen("<title");
constexpr QByteArrayView kTitleClose("</title>");

// What the parser holds, in bytes as the heap counts them (with the slack of growing vectors
// and hash tables): a programme, a start noted for the end of one without stop, a title (its
// text and its place in the index), a channel (its id as bytes and as text, its programmes'
// list) and the bounds of a channel's programmes without stop. Texts add their length.
constexpr qint64 kHeldProgrammeBytes = 32;
constexpr qint64 kHeldStartBytes = 16;
constexpr qint64 kHeldTitleBytes = 160;
constexpr qint64 kHeldChannelBytes = 224;
constexpr qint64 kHeldBoundsBytes = 192;

// The code unit at i: the times and tags are read alike in text and in UTF-8 bytes, whose
// multi-byte sequences never hold an ASCII byte.
char16_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t unitAt(QByteArrayView bytes, qsizetype i)
{
    return static_cast<unsigned char>(bytes[i]);
}

qsizetype findIn(QStringView text, QStringView needle, qsizetype from)
{
    return text.indexOf(needle, from);
}

qsizetype findIn(QStringView text, char16_t c, qsizetype from)
{
    return text.indexOf(QChar(c), from);
}

qsizetype findIn(QByteArrayView bytes, QByteArrayView needle, qsizetype from)
{
    if (from >= bytes.size())
        return -1;
    const void *hit = memmem(bytes.data() + from, size_t(bytes.size() - from), needle.data(), size_t(needle.size()));
    return hit ? qsizetype(static_cast<const char *>(hit) - bytes.data()) : -1;
}

qsizetype findIn(QByteArrayView bytes, char16_t c, qsizetype from)
{
    if (from >= bytes.size())
        return -1;
    const void *hit = std::memchr(bytes.data() + from, int(c), size_t(bytes.size() - from));
    return hit ? qsizetype(static_cast<const char *>(hit) - bytes.data()) : -1;
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiDigit(QChar c)
{
    return isAsciiDigit(c.unicode());
}

// The digits at [from, from + count) as a number; none unless all are digits.
template <typename View>
std::optional<int> digitsAt(View text, qsizetype from, qsizetype count)
{
    if (from + count > text.size())
        return std::nullopt;
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = unitAt(text, i);
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Days from 1970-01-01 of a proleptic Gregorian date (month 1-12).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool isTagBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Replaces every "&#digits;" and "&#xhex;" naming a valid character; others stay as written.
QString decodeNumericReferences(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] == u'&' && i + 1 < n && text[i + 1] == u'#') {
            const bool hex = i + 2 < n && text[i + 2] == u'x';
            const int base = hex ? 16 : 10;
            const qsizetype digits = i + (hex ? 3 : 2);
            qsizetype j = digits;
            quint32 code = 0;
            bool overflow = false;
            while (j < n) {
                const int d = hex ? hexDigitValue(text[j].unicode()) : (isAsciiDigit(text[j]) ? text[j].unicode() - u'0' : -1);
                if (d < 0)
                    break;
                code = code * base + quint32(d);
                if (code > 0x10FFFF)
                    overflow = true, code = 0x110000; // stays above the range, never wraps
                ++j;
            }
            const bool valid = j > digits && j < n && text[j] == u';' && !overflow && code != 0 &&
                               !(code >= 0xD800 && code <= 0xDFFF);
            if (valid) {
                out.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1));
                i = j + 1;
                continue;
            }
            // Not a reference we replace: copy what was scanned and go on after it.
            out.append(QStringView(text).sliced(i, j - i));
            i = j;
            continue;
        }
        out.append(text[i]);
        ++i;
    }
    return out;
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The offset in minutes of a zone that XMLTV files name instead of writing it; none for a name
// not known here (the time then stays UTC).
std::optional<int> namedZoneOffset(QStringView name)
{
    struct Zone {
        QStringView name;
        int minutes;
    };
    static constexpr Zone zones[] = {
        {u"UTC", 0},     {u"GMT", 0},     {u"WET", 0},     {u"WEST", 60},   {u"BST", 60},    {u"CET", 60},
        {u"CEST", 120},  {u"EET", 120},   {u"EEST", 180},  {u"EST", -300},  {u"EDT", -240},  {u"CST", -360},
        {u"CDT", -300},  {u"MST", -420},  {u"MDT", -360},  {u"PST", -480},  {u"PDT", -420},
    };
    for (const Zone &zone : zones) {
        if (name.compare(zone.name, Qt::CaseInsensitive) == 0)
            return zone.minutes;
    }
    return std::nullopt;
}

std::optional<int> namedZoneOffset(QByteArrayView name)
{
    return namedZoneOffset(QString::fromLatin1(name));
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Text and ASCII bytes trim alike: below 0x80 the blanks of both are tab to carriage return
// and the space.
template <typename View>
std::optional<qint64> timeOf(View text)
{
    if (text.size() < 12)
        return std::nullopt;
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 4, 2);
    const auto day = digitsAt(text, 6, 2);
    const auto hour = digitsAt(text, 8, 2);
    const auto minute = digitsAt(text, 10, 2);
    if (!year || !month || !day || !hour || !minute)
        return std::nullopt;
    const int second = digitsAt(text, 12, 2).value_or(0);
    // A field out of range is a broken time, not one to carry over into the next field.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 || *minute > 59 ||
        second > 59)
        return std::nullopt;
    qint64 seconds = (daysFromCivil(*year, *month, 1) + (*day - 1)) * 86'400 + qint64(*hour) * 3600 +
                     qint64(*minute) * 60 + second;
    qsizetype sign = findIn(text, u'+', 12);
    if (sign < 0)
        sign = findIn(text, u'-', 12);
    if (sign >= 0) {
        const auto offsetHours = digitsAt(text, sign + 1, 2);
        const auto offsetMinutes = digitsAt(text, sign + 3, 2);
        if (offsetHours && offsetMinutes) {
            if (*offsetHours > 23 || *offsetMinutes > 59)
                return std::nullopt;
            const qint64 offset = qint64(*offsetHours) * 60 + *offsetMinutes;
            seconds -= (unitAt(text, sign) == u'-' ? -offset : offset) * 60;
        }
    } else {
        // No numeric offset: the first word after the digits may name a zone.
        qsizetype from = 12;
        while (from < text.size() && !isAsciiLetter(unitAt(text, from)))
            ++from;
        qsizetype end = from;
        while (end < text.size() && isAsciiLetter(unitAt(text, end)))
            ++end;
        if (const std::optional<int> offset = namedZoneOffset(text.sliced(from, end - from)))
            seconds -= qint64(*offset) * 60;
    }
    return seconds * 1'000'000;
}

template <typename View>
std::optional<View> attributeIn(View tag, View name)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = findIn(tag, name, from);
        if (at < 0)
            return std::nullopt;
        from = at + 1;
        if (at > 0 && !isTagBlank(unitAt(tag, at - 1)))
            continue;
        // name, blanks, "=", blanks, then the value in double or single quotes.
        qsizetype i = at + name.size();
        while (i < tag.size() && isTagBlank(unitAt(tag, i)))
            ++i;
        if (i >= tag.size() || unitAt(tag, i) != u'=')
            continue;
        ++i;
        while (i < tag.size() && isTagBlank(unitAt(tag, i)))
            ++i;
        if (i >= tag.size() || (unitAt(tag, i) != u'"' && unitAt(tag, i) != u'\''))
            continue;
        const qsizetype end = findIn(tag, unitAt(tag, i), i + 1);
        if (end < 0)
            return std::nullopt;
        return tag.sliced(i + 1, end - i - 1);
    }
}

// Bytes to text keeping a byte-order mark as the character it is, like the rest of the body.
QString utf8Text(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace

std::optional<qint64> parseXmltvTime(std::optional<QStringView> input)
{
    if (!input)
        return std::nullopt;
    return timeOf(input->trimmed());
}

std::optional<qint64> parseXmltvTime(std::optional<QByteArrayView> input)
{
    if (!input)
        return std::nullopt;
    // Beyond ASCII, blanks and digits are those of the text.
    if (!isAscii(*input))
        return parseXmltvTime(std::optional<QStringView>(utf8Text(*input)));
    return timeOf(input->trimmed());
}

std::optional<QStringView> xmlAttribute(QStringView tag, QStringView name)
{
    return attributeIn(tag, name);
}

std::optional<QByteArrayView> xmlAttribute(QByteArrayView tag, QByteArrayView name)
{
    return attributeIn(tag, name);
}

namespace {

// The named, decimal and hexadecimal references replaced, "&amp;" last.
QString decodeReferences(QString out)
{
    if (!out.contains(u'&'))
        return out;
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    out = decodeNumericReferences(out);
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

// A channel attribute as the channel list's guide id is written: references decoded and
// trimmed. Most need neither and keep their bytes.
std::optional<QByteArray> readChannelId(QByteArrayView raw)
{
    // A blank, or a byte of a character that may be one, at either end.
    const auto mayTrim = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u >= 0x80;
    };
    if (raw.isEmpty() || (!raw.contains('&') && !mayTrim(raw.front()) && !mayTrim(raw.back())))
        return std::nullopt;
    return trimText(decodeReferences(utf8Text(raw))).toUtf8();
}

} // namespace

QString decodeXmlText(QStringView input)
{
    QStringView text = input.trimmed();
    if (text.startsWith(u"<![CDATA[") && text.endsWith(u"]]>") && text.size() >= 12)
        text = text.sliced(9, text.size() - 12);
    return decodeReferences(text.toString()).trimmed();
}

XmltvParser::XmltvParser(qint64 windowStart, qint64 windowEnd, qsizetype maxElementChars)
    : m_windowStart(windowStart), m_windowEnd(windowEnd), m_maxElementChars(maxElementChars)
{
}

void XmltvParser::feed(QStringView chunk)
{
    feed(QByteArrayView(chunk.toUtf8()));
}

void XmltvParser::feed(QByteArrayView chunk)
{
    // Searched in place when nothing is carried; only what is left is copied.
    const bool carried = !m_carry.isEmpty();
    if (carried)
        m_carry.append(chunk);
    const QByteArrayView text = carried ? QByteArrayView(m_carry) : chunk;
    qsizetype position = 0;
    qsizetype carryStart = 0;
    while (true) {
        const qsizetype s = findIn(text, kOpen, position);
        if (s < 0) {
            carryStart = std::max(position, text.size() - kOpen.size());
            m_resumeClose = -1;
            m_resumeTag = -1;
            break;
        }
        // An element left open by the last chunk was searched up to here already: its end, or
        // while its start tag was still open, that tag's end.
        qsizetype closeFrom = (s == 0 && m_resumeClose > 0) ? m_resumeClose : -1;
        if (closeFrom < 0) {
            const qsizetype tagEnd = findIn(text, u'>', (s == 0 && m_resumeTag > 0) ? m_resumeTag : s + kOpen.size());
            // Closed in its own tag: the element is whole there, whatever follows it.
            if (tagEnd >= 0 && text[tagEnd - 1] == '/') {
                m_resumeTag = -1;
                parseProgramme(text, s, tagEnd + 1);
                position = tagEnd + 1;
                continue;
            }
            // A start tag that lacks its ">" reaches the one of the close; the close is sought from there.
            if (tagEnd >= 0)
                closeFrom = std::max(s + kOpen.size(), tagEnd + 1 - kClose.size());
        }
        const qsizetype e = closeFrom < 0 ? -1 : findIn(text, kClose, closeFrom);
        if (e < 0 && text.size() - s > m_maxElementChars) {
            // Dropped unread, like any malformed element.
            ++m_elements;
            m_resumeClose = -1;
            m_resumeTag = -1;
            position = s + kOpen.size();
            continue;
        }
        if (e < 0) {
            carryStart = s;
            m_resumeClose = closeFrom < 0 ? -1 : std::max(closeFrom, text.size() - (kClose.size() - 1)) - s;
            m_resumeTag = closeFrom < 0 ? text.size() - s : -1;
            break;
        }
        m_resumeTag = -1;
        m_resumeClose = -1;
        parseProgramme(text, s, e);
        position = e + kClose.size();
    }
    carryStart = std::max<qsizetype>(0, std::min(carryStart, text.size()));
    if (carried)
        m_carry.remove(0, carryStart);
    else
        m_carry = text.sliced(carryStart).toByteArray();
}

void XmltvParser::parseProgramme(QByteArrayView text, qsizetype s, qsizetype e)
{
    ++m_elements;
    // Every search stays inside the element, so a broken one costs only its own length.
    const QByteArrayView element = text.first(e);
    const qsizetype tagEnd = findIn(element, u'>', s);
    if (tagEnd < 0)
        return;
    const QByteArrayView attributes = element.sliced(s + kOpen.size(), tagEnd - s - kOpen.size());
    const std::optional<QByteArrayView> stopText = xmlAttribute(attributes, QByteArrayView("stop"));
    std::optional<qint64> stop;
    if (stopText) {
        stop = parseXmltvTime(stopText);
        if (!stop)
            return;
    }
    const std::optional<qint64> start = parseXmltvTime(xmlAttribute(attributes, QByteArrayView("start")));
    if (!start)
        return;
    // Ends before it starts: a broken entry, like a malformed time.
    if (stop && *stop < *start)
        return;
    std::optional<QByteArrayView> channel = xmlAttribute(attributes, QByteArrayView("channel"));
    const std::optional<QByteArray> channelId = channel ? readChannelId(*channel) : std::nullopt;
    if (channelId)
        channel = QByteArrayView(*channelId);
    // Bounded in characters: more bytes than that may still be few enough characters.
    if (!channel || (channel->size() > kMaxIdChars && utf8Text(*channel).size() > kMaxIdChars))
        return;
    ++m_read;
    // Outside the window, or dropped, a programme still ends the one before it that has no stop.
    if (*start >= m_windowEnd || (stop && *stop <= m_windowStart)) {
        noteStart(*channel, *start);
        return;
    }
    const qsizetype titleTag = findIn(element, kTitleOpen, tagEnd);
    qsizetype titleStart = titleTag < 0 ? -1 : findIn(element, u'>', titleTag);
    // <title/> is an empty title, not the start of the next one's text.
    if (titleStart >= 0 && element[titleStart - 1] == '/')
        titleStart = -1;
    const qsizetype titleEnd = titleStart < 0 ? -1 : findIn(element, kTitleClose, titleStart + 1);
    QString title;
    if (titleEnd >= 0)
        title = boundedText(decodeXmlText(utf8Text(element.sliced(titleStart + 1, titleEnd - titleStart - 1))),
                            kMaxRecordTextChars);
    if (title.isEmpty()) {
        noteStart(*channel, *start);
        return;
    }
    const quint32 titleIndex = titleIndexOf(title);
    const QByteArray key = channel->toByteArray();
    auto found = m_channelIndex.constFind(key);
    if (found == m_channelIndex.constEnd()) {
        const QString name = utf8Text(key);
        hold(kHeldChannelBytes + 3 * qint64(key.size()));
        found = m_channelIndex.insert(key, qsizetype(m_guide.channels.size()));
        m_guide.channels.emplace_back(name, std::vector<HeldProgramme>());
    }
    hold(kHeldProgrammeBytes);
    if (!stop) {
        // Its end is known once every programme of the channel is.
        ChannelBounds &bounds = boundsOf(key);
        if (*start > m_windowStart)
            bounds.open.push_back({*start, titleIndex});
        else if (!bounds.openBeforeWindow || *start > bounds.openBeforeWindow->start)
            // Of those starting before the window only the latest can still be on.
            bounds.openBeforeWindow = OpenEnded{*start, titleIndex};
        return;
    }
    keep(m_guide.channels[*found].second, *start, *stop, titleIndex);
    ++m_count;
}

quint32 XmltvParser::titleIndexOf(const QString &title)
{
    if (const auto known = m_titleIndex.constFind(title); known != m_titleIndex.constEnd())
        return *known;
    hold(kHeldTitleBytes + 2 * qint64(title.size()));
    const quint32 index = quint32(m_guide.titles.size());
    m_titleIndex.insert(title, index);
    m_guide.titles.push_back(title);
    return index;
}

void XmltvParser::keep(std::vector<HeldProgramme> &channel, qint64 start, qint64 stop, quint32 title)
{
    channel.push_back({start, stop, title, quint32(channel.size())});
}

void XmltvParser::hold(qint64 bytes)
{
    m_heldBytes += bytes;
    if (m_heldBytes > m_maxHeldBytes)
        throw FormatError(QStringLiteral("The programme guide is too large."));
}

XmltvParser::ChannelBounds &XmltvParser::boundsOf(QByteArrayView channel)
{
    if (m_lastBounds && QByteArrayView(m_lastBoundsKey) == channel)
        return *m_lastBounds;
    m_lastBounds = nullptr;
    QByteArray key = channel.toByteArray();
    auto found = m_bounds.find(key);
    if (found == m_bounds.end()) {
        hold(kHeldBoundsBytes + qint64(channel.size()));
        found = m_bounds.insert(key, ChannelBounds{});
    }
    m_lastBoundsKey = std::move(key);
    m_lastBounds = &found.value();
    return *m_lastBounds;
}

void XmltvParser::noteStart(QByteArrayView channel, qint64 start)
{
    ChannelBounds &bounds = boundsOf(channel);
    if (start <= m_windowStart)
        bounds.latestBeforeWindow = std::max(start, bounds.latestBeforeWindow.value_or(start));
    else if (start >= m_windowEnd)
        bounds.earliestAfterWindow = std::min(start, bounds.earliestAfterWindow.value_or(start));
    else {
        hold(kHeldStartBytes);
        bounds.startsInWindow.push_back(start);
    }
}

void XmltvParser::closeOpenEnded()
{
    for (auto it = m_bounds.cbegin(); it != m_bounds.cend(); ++it) {
        const ChannelBounds &bounds = it.value();
        if (bounds.open.empty() && !bounds.openBeforeWindow)
            continue;
        std::vector<HeldProgramme> &kept = m_guide.channels[m_channelIndex.value(it.key())].second;
        std::vector<qint64> starts = bounds.startsInWindow;
        starts.reserve(starts.size() + kept.size() + bounds.open.size() + 3);
        for (const HeldProgramme &p : kept)
            starts.push_back(p.start);
        for (const OpenEnded &p : bounds.open)
            starts.push_back(p.start);
        for (const std::optional<qint64> &t :
             {bounds.latestBeforeWindow, bounds.earliestAfterWindow,
              bounds.openBeforeWindow ? std::optional<qint64>(bounds.openBeforeWindow->start) : std::nullopt}) {
            if (t)
                starts.push_back(*t);
        }
        std::sort(starts.begin(), starts.end());
        const auto close = [&](const OpenEnded &p) {
            const auto next = std::upper_bound(starts.begin(), starts.end(), p.start);
            // The last of its channel has no end: dropped.
            if (next != starts.end() && *next > m_windowStart)
                keep(kept, p.start, *next, p.title);
        };
        if (bounds.openBeforeWindow)
            close(*bounds.openBeforeWindow);
        for (const OpenEnded &p : bounds.open)
            close(p);
    }
    m_bounds.clear();
    m_lastBounds = nullptr;
    m_lastBoundsKey.clear();
    // Channels seen only through programmes that got no end.
    m_guide.channels.erase(std::remove_if(m_guide.channels.begin(), m_guide.channels.end(),
                                          [](const auto &entry) { return entry.second.empty(); }),
                           m_guide.channels.end());
}

HeldGuide XmltvParser::finish()
{
    m_carry.clear();
    m_resumeClose = -1;
    m_resumeTag = -1;
    closeOpenEnded();
    for (auto &[channel, programmes] : m_guide.channels) {
        // A programme listed twice shows twice: the first listing is kept, then all go by start
        // in the order they were read.
        std::sort(programmes.begin(), programmes.end(), [](const HeldProgramme &a, const HeldProgramme &b) {
            return std::tie(a.start, a.stop, a.title, a.order) < std::tie(b.start, b.stop, b.title, b.order);
        });
        programmes.erase(std::unique(programmes.begin(), programmes.end(),
                                     [](const HeldProgramme &a, const HeldProgramme &b) {
                                         return a.start == b.start && a.stop == b.stop && a.title == b.title;
                                     }),
                         programmes.end());
        std::sort(programmes.begin(), programmes.end(), [](const HeldProgramme &a, const HeldProgramme &b) {
            return std::tie(a.start, a.order) < std::tie(b.start, b.order);
        });
    }
    m_channelIndex.clear();
    m_titleIndex.clear();
    m_count = 0;
    m_heldBytes = 0;
    return std::exchange(m_guide, {});
}

} // namespace telvora

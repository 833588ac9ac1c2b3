#include "sources/m3u.h"

#include "base/errors.h"
#include "catalogue/text.h"

#include <algorithm>

#include <string_view>
#include <utility>

namespace telvora {

namespace {

const QLatin1String kExtinf("#EXTINF");
const QLatin1String kExtinfWithDuration("#EXTINF:");
const QLatin1String kHeader("#EXTM3U");
const QLatin1String kLogoAttribute("tvg-logo=\"");
const QLatin1String kGroupAttribute("group-title=\"");
// Tags that only the playlist of one stream's segments has (a channel list has none of them).
const QLatin1String kMediaPlaylistTags[] = {
    QLatin1String("#EXT-X-TARGETDURATION"), QLatin1String("#EXT-X-MEDIA-SEQUENCE"),
    QLatin1String("#EXT-X-DISCONTINUITY-SEQUENCE"), QLatin1String("#EXT-X-PLAYLIST-TYPE"),
    QLatin1String("#EXT-X-ENDLIST")};
// The tag of a variant of one stream (a master playlist lists them).
const QLatin1String kVariantTag("#EXT-X-STREAM-INF");
// Attributes that only a channel entry carries.
const QLatin1String kChannelAttributes[] = {QLatin1String("tvg-"), QLatin1String("group-title=")};
// How many lines may continue one "#EXTINF" line that line breaks cut.
constexpr int kMaxContinuedLines = 4;

// The captured text of the first match of name="([^"]*)" in the line, or none.
std::optional<QString> quotedAttribute(QStringView line, QLatin1String prefix)
{
    const qsizetype at = line.indexOf(prefix);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + prefix.size();
    // No closing quote after the first opening one means none after any later one either.
    const qsizetype end = line.indexOf(QLatin1Char('"'), from);
    if (end < 0)
        return std::nullopt;
    return line.mid(from, end - from).toString();
}

// The same over UTF-8 bytes: the patterns are ASCII, and no byte of a multi-byte sequence is.
std::optional<QString> quotedAttribute(std::string_view line, QLatin1String prefix)
{
    const size_t at = line.find(std::string_view(prefix.data(), size_t(prefix.size())));
    if (at == std::string_view::npos)
        return std::nullopt;
    const size_t from = at + size_t(prefix.size());
    const size_t end = line.find('"', from);
    if (end == std::string_view::npos)
        return std::nullopt;
    return QString::fromUtf8(line.data() + from, qsizetype(end - from));
}

unsigned unitAt(QStringView line, qsizetype i)
{
    return line[i].unicode();
}

unsigned unitAt(std::string_view line, qsizetype i)
{
    return static_cast<unsigned char>(line[size_t(i)]);
}

qsizetype findFrom(QStringView line, char16_t c, qsizetype from)
{
    return line.indexOf(QChar(c), from);
}

qsizetype findFrom(std::string_view line, char16_t c, qsizetype from)
{
    const size_t at = line.find(char(c), size_t(from));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

bool isAsciiLetter(unsigned c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(unsigned c)
{
    return c >= '0' && c <= '9';
}

// Whether an attribute (a name, "=", a double quote) starts at from, after blanks: a comma
// before one is a slip between attributes, not the start of the title.
template <typename Line>
bool attributeAt(Line line, qsizetype from)
{
    const qsizetype n = qsizetype(line.size());
    qsizetype i = from;
    while (i < n && (unitAt(line, i) == ' ' || unitAt(line, i) == '\t'))
        ++i;
    const qsizetype name = i;
    while (i < n && (isAsciiLetter(unitAt(line, i)) || isAsciiDigit(unitAt(line, i)) || unitAt(line, i) == '-' ||
                     unitAt(line, i) == '_'))
        ++i;
    return i > name && i + 1 < n && unitAt(line, i) == '=' && unitAt(line, i + 1) == '"';
}

// Where the title of an "#EXTINF" line starts: after the first comma outside double-quoted
// values ("\"" inside one does not close it) that no attribute follows; -1 without one. When a
// quote is left open, the first comma of the line. Only ASCII is looked at, so the UTF-8 form
// of a line gives the same verdict as its decoded text.
template <typename Line>
qsizetype titleComma(Line line)
{
    const qsizetype first = findFrom(line, u',', 0);
    qsizetype comma = first;
    qsizetype from = 0;
    while (comma >= 0) {
        const qsizetype open = findFrom(line, u'"', from);
        if (open < 0 || comma < open) {
            if (!attributeAt(line, comma + 1))
                return comma;
            comma = findFrom(line, u',', comma + 1);
            continue;
        }
        qsizetype close = findFrom(line, u'"', open + 1);
        while (close > 0 && unitAt(line, close - 1) == '\\')
            close = findFrom(line, u'"', close + 1);
        if (close < 0)
            return first;
        from = close + 1;
        if (comma < from)
            comma = findFrom(line, u',', from);
    }
    return -1;
}

// A line the player could open: a scheme, "://" and a host (after any user part, before any
// port). Separator lines, bare words and relative paths are not. Only ASCII decides.
template <typename Line>
bool isStreamAddress(Line line)
{
    const qsizetype n = qsizetype(line.size());
    if (n == 0 || !isAsciiLetter(unitAt(line, 0)))
        return false;
    qsizetype i = 1;
    while (i < n) {
        const unsigned c = unitAt(line, i);
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            break;
        ++i;
    }
    if (i + 3 > n || unitAt(line, i) != ':' || unitAt(line, i + 1) != '/' || unitAt(line, i + 2) != '/')
        return false;
    qsizetype from = i + 3;
    qsizetype end = from;
    while (end < n) {
        const unsigned c = unitAt(line, end);
        if (c == '/' || c == '?' || c == '#')
            break;
        ++end;
    }
    for (qsizetype k = end; k > from; --k) {
        if (unitAt(line, k - 1) == '@') {
            from = k;
            break;
        }
    }
    qsizetype hostEnd = from;
    if (from < end && unitAt(line, from) == '[') {
        ++from;
        hostEnd = from;
        while (hostEnd < end && unitAt(line, hostEnd) != ']')
            ++hostEnd;
        if (hostEnd == end)
            return false;
    } else {
        while (hostEnd < end && unitAt(line, hostEnd) != ':')
            ++hostEnd;
    }
    if (hostEnd == from)
        return false;
    for (qsizetype k = from; k < hostEnd; ++k) {
        const unsigned c = unitAt(line, k);
        if (c <= ' ' || c == 0x7F)
            return false;
    }
    return true;
}

bool isAsciiSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Length of the UTF-8 form of a trimmed non-ASCII space (U+0085, U+00A0, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF) starting at s, or 0.
int utf8SpaceAt(const unsigned char *s, qsizetype left)
{
    if (left >= 2 && s[0] == 0xC2 && (s[1] == 0x85 || s[1] == 0xA0))
        return 2;
    if (left < 3)
        return 0;
    switch (s[0]) {
    case 0xE1: return s[1] == 0x9A && s[2] == 0x80 ? 3 : 0;
    case 0xE2:
        if (s[1] == 0x80)
            return (s[2] >= 0x80 && s[2] <= 0x8A) || s[2] == 0xA8 || s[2] == 0xA9 || s[2] == 0xAF ? 3 : 0;
        return s[1] == 0x81 && s[2] == 0x9F ? 3 : 0;
    case 0xE3: return s[1] == 0x80 && s[2] == 0x80 ? 3 : 0;
    case 0xEF: return s[1] == 0xBB && s[2] == 0xBF ? 3 : 0;
    default: return 0;
    }
}

// The line without the white space that trimText would remove at its ends. A space sequence
// is matched only whole and from its lead byte, so invalid bytes around it decode as before.
std::string_view trimmedUtf8(const char *data, qsizetype size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    qsizetype begin = 0;
    qsizetype end = size;
    while (begin < end) {
        if (isAsciiSpace(s[begin])) {
            ++begin;
            continue;
        }
        const int n = s[begin] >= 0x80 ? utf8SpaceAt(s + begin, end - begin) : 0;
        if (n == 0)
            break;
        begin += n;
    }
    while (end > begin) {
        if (isAsciiSpace(s[end - 1])) {
            --end;
            continue;
        }
        if (s[end - 1] < 0x80)
            break;
        int n = 0;
        for (int len = 2; len <= 3 && n == 0 && end - len >= begin; ++len)
            n = utf8SpaceAt(s + end - len, len) == len ? len : 0;
        if (n == 0)
            break;
        end -= n;
    }
    return std::string_view(data + begin, size_t(end - begin));
}

QString textOf(QStringView line)
{
    return line.toString();
}

QStringView tailOf(QStringView line, qsizetype from)
{
    return line.sliced(from);
}

std::string_view tailOf(std::string_view line, qsizetype from)
{
    return line.substr(size_t(from));
}

QStringView headOf(QStringView line, qsizetype size)
{
    return line.first(size);
}

std::string_view headOf(std::string_view line, qsizetype size)
{
    return line.substr(0, size_t(size));
}

QString textOf(std::string_view line)
{
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

bool holdsQuote(QStringView line)
{
    return line.contains(u'"');
}

bool holdsQuote(std::string_view line)
{
    return line.find('"') != std::string_view::npos;
}

qsizetype indexOfText(QStringView line, QLatin1String text)
{
    return line.indexOf(text);
}

qsizetype indexOfText(std::string_view line, QLatin1String text)
{
    const size_t at = line.find(std::string_view(text.data(), size_t(text.size())));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

qsizetype lastIndexOfText(QStringView line, QLatin1String text)
{
    return line.lastIndexOf(text);
}

qsizetype lastIndexOfText(std::string_view line, QLatin1String text)
{
    const size_t at = line.rfind(std::string_view(text.data(), size_t(text.size())));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

bool startsWithText(QStringView line, QLatin1String text)
{
    return line.startsWith(text);
}

bool startsWithText(std::string_view line, QLatin1String text)
{
    return line.starts_with(std::string_view(text.data(), size_t(text.size())));
}

// The line without the white space that trimText removes at its ends.
QStringView trimmedLine(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isTrimmedSpace(line[begin].unicode()))
        ++begin;
    while (end > begin && isTrimmedSpace(line[end - 1].unicode()))
        --end;
    return line.sliced(begin, end - begin);
}

std::string_view trimmedLine(std::string_view line)
{
    return trimmedUtf8(line.data(), qsizetype(line.size()));
}

// Whether the line holds white space (of the kind trimText removes, the byte-order mark aside).
bool holdsBlank(QStringView line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) { return c != u'\uFEFF' && isTrimmedSpace(c.unicode()); });
}

bool holdsBlank(std::string_view line)
{
    const auto *s = reinterpret_cast<const unsigned char *>(line.data());
    const qsizetype n = qsizetype(line.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (isAsciiSpace(s[i]))
            return true;
        if (s[i] >= 0x80 && s[i] != 0xEF && utf8SpaceAt(s + i, n - i) > 0)
            return true;
    }
    return false;
}

// Digits and dots alone, with a dot ("0.0.0.0"): no path a playlist would name.
template <typename Line>
bool isDottedNumber(Line line)
{
    bool dot = false;
    bool digit = false;
    for (qsizetype i = 0; i < qsizetype(line.size()); ++i) {
        const unsigned c = unitAt(line, i);
        if (c == '.')
            dot = true;
        else if (isAsciiDigit(c))
            digit = true;
        else
            return false;
    }
    return dot && digit;
}

// A file's name: a dot and 2 to 5 letters or digits at its end, a letter among them ("Film One
// (2020).mp4", "1. Launch Base.mp3"), which a list served beside its files names them by.
template <typename Line>
bool isFileName(Line line)
{
    const qsizetype n = qsizetype(line.size());
    bool letter = false;
    qsizetype i = n;
    while (i > 0 && n - i < 5 && (isAsciiLetter(unitAt(line, i - 1)) || isAsciiDigit(unitAt(line, i - 1)))) {
        letter = letter || isAsciiLetter(unitAt(line, i - 1));
        --i;
    }
    return letter && n - i >= 2 && i > 1 && unitAt(line, i - 1) == '.';
}

// The title without attributes (name="value", as the line's others) written after it, each
// after a blank; a title that merely holds a quote stays whole.
template <typename Line>
Line withoutTrailingAttributes(Line title)
{
    for (;;) {
        title = trimmedLine(title);
        const qsizetype n = qsizetype(title.size());
        if (n == 0 || unitAt(title, n - 1) != '"')
            return title;
        qsizetype open = n - 2;
        while (open >= 0 && unitAt(title, open) != '"')
            --open;
        if (open < 1 || unitAt(title, open - 1) != '=')
            return title;
        qsizetype name = open - 1;
        while (name > 0 && (isAsciiLetter(unitAt(title, name - 1)) || isAsciiDigit(unitAt(title, name - 1)) ||
                            unitAt(title, name - 1) == '-' || unitAt(title, name - 1) == '_'))
            --name;
        if (name == open - 1 || name == 0 || (unitAt(title, name - 1) != ' ' && unitAt(title, name - 1) != '\t'))
            return title;
        title = headOf(title, name);
    }
}

template <typename Line>
qsizetype quotesIn(Line line)
{
    qsizetype quotes = 0;
    for (qsizetype at = findFrom(line, u'"', 0); at >= 0; at = findFrom(line, u'"', at + 1))
        ++quotes;
    return quotes;
}

// The line without a double quote left before an address or after it, which belongs to no
// address; one that closes a quoted value (a header after "|") stays.
template <typename Line>
Line withoutStrayQuotes(Line line)
{
    if (line.size() > 1 && unitAt(line, 0) == '"' && isStreamAddress(tailOf(line, 1)))
        line = tailOf(line, 1);
    const qsizetype n = qsizetype(line.size());
    if (n > 1 && unitAt(line, n - 1) == '"' && quotesIn(line) % 2 != 0)
        line = headOf(line, n - 1);
    return line;
}

// A stream's segment rather than a channel: an "#EXTINF" line whose duration is above 0 and
// whose attributes are none of a channel's.
template <typename Line>
bool isSegmentEntry(Line line, qsizetype comma)
{
    const qsizetype n = qsizetype(line.size());
    qsizetype i = qsizetype(kExtinf.size());
    if (i >= n || unitAt(line, i) != ':')
        return false;
    ++i;
    bool above = false;
    bool digits = false;
    if (i < n && unitAt(line, i) == '+')
        ++i;
    for (; i < n && (isAsciiDigit(unitAt(line, i)) || unitAt(line, i) == '.'); ++i) {
        if (isAsciiDigit(unitAt(line, i))) {
            digits = true;
            above = above || unitAt(line, i) != '0';
        }
    }
    if (!digits || !above)
        return false;
    const Line attributes = comma < 0 ? line : headOf(line, comma);
    return std::none_of(std::begin(kChannelAttributes), std::end(kChannelAttributes),
                        [&](QLatin1String attribute) { return indexOfText(attributes, attribute) >= 0; });
}

// Whether the entry of an "#EXTINF" line may go on in the next line: it has no title yet, or a
// double-quoted value is left open (a value cut by a line break).
template <typename Line>
bool extinfGoesOn(Line line, qsizetype comma)
{
    return comma < 0 || quotesIn(line) % 2 != 0;
}

// The line as a reference resolved against the playlist's own address (RFC 3986), or none
// when it does not read as one. Blanks and other characters a browser would encode are
// encoded; brackets, which a reference holds only around the address of a host, mark a
// placeholder ("[NO PUBLIC STREAM]").
std::optional<QString> resolvedAgainst(const QUrl &base, const QString &line)
{
    if (!line.startsWith(QLatin1String("//")) && (line.contains(u'[') || line.contains(u']')))
        return std::nullopt;
    const QUrl reference(line, QUrl::TolerantMode);
    if (!reference.isValid())
        return std::nullopt;
    const QUrl resolved = base.resolved(reference);
    if (!resolved.isValid())
        return std::nullopt;
    return resolved.toString(QUrl::FullyEncoded);
}

// How many bytes of a line too long to read are kept to tell what it was.
constexpr qsizetype kSkippedHeadBytes = 64;

} // namespace

M3uParser::M3uParser(QString defaultName, Sink sink, qint64 maxCategories)
    : m_defaultName(std::move(defaultName)), m_sink(std::move(sink)), m_maxCategories(maxCategories)
{
}

template <typename Line>
void M3uParser::readExtinf(Line line)
{
    // An "#EXTINF" pasted twice on its line: the title is the last one's.
    const qsizetype last = std::max<qsizetype>(lastIndexOfText(line, kExtinfWithDuration), 0);
    const qsizetype lastComma = titleComma(tailOf(line, last));
    const qsizetype comma = lastComma < 0 ? -1 : last + lastComma;
    m_logo = quotedAttribute(line, kLogoAttribute);
    m_group = quotedAttribute(line, kGroupAttribute);
    // A blank title names no channel, as a missing one.
    QString title = comma < 0 ? QString() : trimText(textOf(withoutTrailingAttributes(tailOf(line, comma + 1))));
    m_ownTitle = !title.isEmpty();
    m_title = m_ownTitle ? std::move(title) : m_defaultName;
    if (extinfGoesOn(line, comma))
        m_openLine = textOf(line);
    else
        m_openLine.reset();
    // Read again with the lines that continue it, an entry only gains attributes. A segment has
    // no title of its own.
    if (m_ownTitle || !isSegmentEntry(line, comma))
        m_sawChannelEntry = true;
}

void M3uParser::continueEntry(QStringView line)
{
    if (!m_openLine || m_continuedLines >= kMaxContinuedLines)
        return;
    QString joined = *m_openLine;
    joined.append(line);
    const int continued = m_continuedLines + 1;
    readExtinf(QStringView(joined));
    m_continuedLines = continued;
}

void M3uParser::emitChannel(const QString &url)
{
    if (m_titleRest && m_title)
        m_title = m_ownTitle ? *m_title + QLatin1Char(' ') + *m_titleRest : *m_titleRest;
    // The Channel normalises and bounds the name and interns the category.
    const auto channel = std::make_shared<const Channel>(m_title.value_or(url), url, std::move(m_logo), m_group);
    dropPending();
    // Refused; it stays counted among the entries.
    if (!withinBounds(*channel))
        return;
    if (const std::optional<QString> &category = channel->category(); category && !m_categories.contains(*category)) {
        if (m_categories.size() >= m_maxCategories)
            throw SourceTooLargeError(SourceKind::playlist, QStringLiteral("The playlist has too many categories."));
        m_categories.insert(*category);
    }
    m_sink(channel);
}

void M3uParser::dropPending()
{
    m_title.reset();
    m_logo.reset();
    m_group.reset();
    m_openLine.reset();
    m_titleRest.reset();
    m_heldLine.reset();
    m_heldAddress.reset();
    m_ownTitle = false;
    m_variantNext = false;
}

void M3uParser::releaseHeldLine()
{
    if (!m_heldLine)
        return;
    if (const std::optional<QString> address = std::exchange(m_heldAddress, std::nullopt))
        emitChannel(*address);
    else
        dropPending();
}

void M3uParser::finish()
{
    releaseHeldLine();
}

template <typename Line>
void M3uParser::addAddressLine(Line line)
{
    // The "#EXTINF" line was cut inside a value that this line, an address, closes before
    // going on with attributes: the logo's address, not the entry's.
    if (m_openLine && !m_heldLine && quotesIn(QStringView(*m_openLine)) % 2 != 0) {
        const qsizetype quote = findFrom(line, u'"', 0);
        if (quote > 0 && isStreamAddress(headOf(line, quote)) && attributeAt(line, quote + 1)) {
            continueEntry(textOf(line));
            return;
        }
    }
    // The next entry glued to an address after a lost line end starts there.
    if (const qsizetype glued = indexOfText(line, kExtinfWithDuration); glued > 0) {
        const Line head = trimmedLine(headOf(line, glued));
        if (isStreamAddress(withoutStrayQuotes(head))) {
            addAddressLine(head);
            addTrimmedLine(tailOf(line, glued));
            return;
        }
    }
    // An address is one whatever it carries (quoted headers after "|", a quote left over).
    if (const Line address = withoutStrayQuotes(line); isStreamAddress(address)) {
        // An address alone is an entry of its own; after a variant's tag it is that variant.
        if (!m_title) {
            ++m_entries;
            if (!m_variantNext)
                m_sawChannelEntry = true;
        }
        if (m_heldLine)
            m_titleRest = std::exchange(m_heldLine, std::nullopt);
        emitChannel(textOf(address));
        return;
    }
    releaseHeldLine();
    m_variantNext = false;
    // Text held as the rest of the title was not followed by an address: the entry has none.
    if (m_titleRest)
        dropPending();
    if (!m_title)
        return;
    // No address holds a bare double quote: this is the rest of an "#EXTINF" line that a line
    // break cut, and the entry's address is still to come.
    if (holdsQuote(line)) {
        continueEntry(textOf(line));
        return;
    }
    // A file's name is a reference, blanks and all, even when the title repeats it.
    const bool fileName = isFileName(line);
    // A separator entry names its placeholder after itself.
    if (m_ownTitle && !fileName && textOf(line) == *m_title) {
        dropPending();
        return;
    }
    // Words (a title that a line break cut, "No redirect found.") or a bare number are no
    // reference; a path may hold blanks, but a path has a "/".
    if ((holdsBlank(line) && findFrom(line, u'/', 0) < 0 && !fileName) || isDottedNumber(line)) {
        m_titleRest = textOf(line);
        return;
    }
    if (m_base.isValid()) {
        std::optional<QString> resolved = resolvedAgainst(m_base, textOf(line));
        if (resolved && !isStreamAddress(QStringView(*resolved)))
            resolved.reset();
        if (fileName) {
            if (resolved)
                emitChannel(*resolved);
            else
                dropPending();
            return;
        }
        // Any other line is the rest of a title that a line break cut when an address follows
        // it directly ("HD", "2"); otherwise it is what it reads as.
        m_heldLine = textOf(line);
        m_heldAddress = std::move(resolved);
        return;
    }
    // Separators and bare words make no channel.
    dropPending();
}

template <typename Line>
void M3uParser::noteDirective(Line line)
{
    for (const QLatin1String tag : kMediaPlaylistTags) {
        if (startsWithText(line, tag))
            m_sawMediaPlaylistTag = true;
    }
    if (startsWithText(line, kVariantTag)) {
        m_sawVariant = true;
        m_variantNext = true;
    }
}

template <typename Line>
void M3uParser::addTrimmedLine(Line line)
{
    if (line.empty())
        return;
    if (startsWithText(line, kHeader))
        m_sawMark = true;
    if (startsWithText(line, kExtinf)) {
        releaseHeldLine();
        m_sawMark = true;
        ++m_entries;
        m_continuedLines = 0;
        m_titleRest.reset();
        m_variantNext = false;
        readExtinf(line);
        return;
    }
    if (unitAt(line, 0) == '#') {
        noteDirective(line);
        return;
    }
    noteBodyLine(line);
    addAddressLine(line);
}

template <typename Line>
void M3uParser::noteBodyLine(Line line)
{
    if (isStreamAddress(withoutStrayQuotes(line)))
        m_sawAddressLine = true;
    else
        m_sawOtherLine = true;
}

void M3uParser::addLine(const QString &raw)
{
    addTrimmedLine(trimmedLine(QStringView(raw)));
}

void M3uParser::addUtf8Line(const char *data, qsizetype size)
{
    addTrimmedLine(trimmedUtf8(data, size));
}

void M3uParser::addSkippedLine(const char *start, qsizetype size)
{
    const std::string_view line = trimmedUtf8(start, size);
    if (startsWithText(line, kHeader))
        m_sawMark = true;
    const bool extinf = startsWithText(line, kExtinf);
    // Another directive, however long, leaves the pending values as they are.
    if (!extinf && !line.empty() && line.front() == '#')
        return;
    releaseHeldLine();
    m_sawMark = m_sawMark || extinf;
    // Only its start is known: it tells an address from other text.
    if (!extinf && !line.empty())
        noteBodyLine(line);
    // An address line after an "#EXTINF" line is part of that entry.
    if (extinf || !m_title)
        ++m_entries;
    dropPending();
}

bool M3uParser::isSingleStream() const
{
    return !m_sawChannelEntry && (m_sawMediaPlaylistTag || m_sawVariant);
}

namespace {

// The first line feed or carriage return (a lone one ends a line too; the empty line between
// a CR and its LF is skipped like any empty line), or null.
const char *lineEndIn(const char *data, qsizetype size)
{
    const auto *feed = static_cast<const char *>(memchr(data, '\n', size_t(size)));
    const auto *cr = static_cast<const char *>(memchr(data, '\r', size_t(feed ? feed - data : size)));
    return cr ? cr : feed;
}

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

M3uByteParser::M3uByteParser(QString defaultName, M3uParser::Sink sink, qint64 maxLineBytes, qint64 maxCategories)
    : m_parser(std::move(defaultName), std::move(sink), maxCategories), m_maxLineBytes(maxLineBytes)
{
}

void M3uByteParser::addLine(const char *data, qsizetype size)
{
    m_parser.addUtf8Line(data, size);
}

void M3uByteParser::endSkippedLine()
{
    m_parser.addSkippedLine(m_partial.constData(), m_partial.size());
    m_partial.clear();
    m_skipping = false;
}

void M3uByteParser::feed(const QByteArray &bytes)
{
    QByteArray rest = bytes;
    if (m_encoding == Encoding::unknown) {
        const qsizetype taken = std::min<qsizetype>(2 - m_start.size(), bytes.size());
        m_start += bytes.first(taken);
        rest = bytes.sliced(taken);
        // Neither byte of a mark is ever UTF-8; a first byte that could start one waits.
        const auto first = m_start.isEmpty() ? 0 : static_cast<unsigned char>(m_start[0]);
        if (m_start.size() < 2 && (m_start.isEmpty() || first == 0xFF || first == 0xFE))
            return;
        if (m_start == QByteArrayView("\xFF\xFE")) {
            m_encoding = Encoding::utf16le;
        } else if (m_start == QByteArrayView("\xFE\xFF")) {
            m_encoding = Encoding::utf16be;
        } else {
            m_encoding = Encoding::utf8;
            feedUtf8(m_start);
        }
        m_start.clear();
    }
    if (m_encoding == Encoding::utf8)
        feedUtf8(rest);
    else
        feedUtf16(rest);
}

void M3uByteParser::feedUtf16(const QByteArray &bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    const bool bigEndian = m_encoding == Encoding::utf16be;
    const auto unitOf = [bigEndian](unsigned char a, unsigned char b) {
        return char16_t(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    QByteArray out;
    out.reserve(n / 2 * 3 + 4);
    qsizetype i = 0;
    while (i < n) {
        char16_t unit = 0;
        if (m_oddByte) {
            unit = unitOf(static_cast<unsigned char>(*m_oddByte), s[i]);
            m_oddByte.reset();
            i += 1;
        } else if (i + 1 < n) {
            unit = unitOf(s[i], s[i + 1]);
            i += 2;
        } else {
            m_oddByte = char(s[i]);
            break;
        }
        if (m_highSurrogate != 0) {
            const char16_t high = std::exchange(m_highSurrogate, 0);
            if (isLowSurrogate(unit)) {
                appendUtf8(out, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(unit) - 0xDC00));
                continue;
            }
            appendUtf8(out, kReplacementCharacter);
        }
        if (isHighSurrogate(unit))
            m_highSurrogate = unit;
        else
            appendUtf8(out, isLowSurrogate(unit) ? kReplacementCharacter : char32_t(unit));
    }
    feedUtf8(out);
}

void M3uByteParser::feedUtf8(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype from = 0;
    while (from < n) {
        const char *lineEnd = lineEndIn(data + from, n - from);
        const qsizetype end = lineEnd ? lineEnd - data : n;
        if (m_skipping) {
            // The rest of a line too long to read.
        } else if (m_partial.size() + (end - from) > m_maxLineBytes) {
            // Only its start is kept, to tell what it was.
            m_partial.append(data + from, std::clamp<qsizetype>(kSkippedHeadBytes - m_partial.size(), 0, end - from));
            m_partial.truncate(kSkippedHeadBytes);
            m_skipping = true;
        } else if (!lineEnd || !m_partial.isEmpty()) {
            m_partial.append(data + from, end - from);
        }
        if (!lineEnd)
            return;
        if (m_skipping) {
            endSkippedLine();
        } else if (m_partial.isEmpty()) {
            addLine(data + from, end - from);
        } else {
            addLine(m_partial.constData(), m_partial.size());
            m_partial.clear();
        }
        from = end + 1;
    }
}

void M3uByteParser::finish()
{
    if (m_encoding == Encoding::unknown) {
        m_encoding = Encoding::utf8;
        feedUtf8(m_start);
        m_start.clear();
    } else if (m_highSurrogate != 0 || m_oddByte) {
        // A character or a unit that the body's end cut.
        QByteArray out;
        if (std::exchange(m_highSurrogate, 0) != 0)
            appendUtf8(out, kReplacementCharacter);
        if (m_oddByte)
            appendUtf8(out, kReplacementCharacter);
        m_oddByte.reset();
        feedUtf8(out);
    }
    if (m_skipping) {
        endSkippedLine();
    } else if (!m_partial.isEmpty()) {
        addLine(m_partial.constData(), m_partial.size());
        m_partial.clear();
    }
    m_parser.finish();
}

std::vector<ChannelPtr> parseM3u(const QString &text, const QString &defaultName, const QUrl &base)
{
    std::vector<ChannelPtr> channels;
    M3uParser parser(defaultName, [&](const ChannelPtr &channel) { channels.push_back(channel); });
    parser.setBase(base);
    qsizetype from = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\n' || text[i] == u'\r') {
            parser.addLine(text.mid(from, i - from));
            from = i + 1;
        }
    }
    parser.addLine(text.mid(from));
    parser.finish();
    return channels;
}

} // namespace telvora

#pragma once
// M3U playlists: the line parser, and the import job that downloads a playlist and parses it
// line by line while it arrives (only the current line is held), counting or writing the
// channels.

#include "base/http_client.h"
#include "catalogue/records.h"
#include "catalogue/writer.h"
#include "sources/source_bounds.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QStringView>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace telvora {

// Once the request is sent, the answer's headers must arrive within this; later, each chunk
// of the body within the receive time-out.
inline constexpr int kM3uHeadTimeoutMs = 30'000;
inline constexpr int kM3uReceiveTimeoutMs = 90'000;
// A longer line is skipped, and counted as an unreadable entry unless it is a directive.
inline constexpr qint64 kM3uMaxLineBytes = 1 << 20;

// Limits of an import; tests shorten them.
struct M3uImportLimits {
    int headTimeoutMs = kM3uHeadTimeoutMs;
    int receiveTimeoutMs = kM3uReceiveTimeoutMs;
    qint64 maxLineBytes = kM3uMaxLineBytes;
    qint64 maxBodyBytes = kMaxCatalogueBodyBytes;
    int totalLimitMs = kLongTransferLimitMs;
    MinimumRate minimumRate;
    qint64 maxItems = kMaxCatalogueItems;
    qint64 maxCategories = kMaxCatalogueCategories;
};

// The parser over one line at a time; it keeps the pending title, logo and group of the last
// "#EXTINF" line between lines.
class M3uParser {
public:
    using Sink = std::function<void(const ChannelPtr &)>;
    M3uParser(QString defaultName, Sink sink, qint64 maxCategories = kMaxCatalogueCategories);

    // The address the playlist was read from (after redirects): a line after an "#EXTINF"
    // line that is no absolute stream address is resolved against it, as a browser resolves a
    // link, when it is a file's name (blanks and all), or another line that no address follows
    // directly, and not words or a bare number. Without one such lines make no channel.
    void setBase(const QUrl &base) { m_base = base; }

    // One line, without its line end (lines end at LF, CR or CRLF). A stream address is one
    // whatever it carries; "#EXTINF:" inside one starts the next entry there, and one that
    // closes a value the "#EXTINF" line left open goes on with that line. A line that is
    // neither a directive nor a stream address makes no channel: one holding a double quote is
    // the rest of a cut "#EXTINF" line and keeps the pending values; words or a bare number
    // directly followed by an address are the rest of the pending title, as is any other line
    // but a file's name when the base is known; anything else drops them.
    void addLine(const QString &line);
    // The same for a line of UTF-8 bytes (invalid bytes read as U+FFFD); only the pieces that
    // end up in a channel are decoded.
    void addUtf8Line(const char *data, qsizetype size);
    // A line too long to read, of which these are the first bytes: an entry that makes no
    // channel, unless it is a directive other than "#EXTINF".
    void addSkippedLine(const char *start, qsizetype size);
    // The end of the lines: a line kept to see whether an address follows it is read as it is.
    void finish();

    // A "#EXTM3U" or an "#EXTINF" line was seen: the text is a playlist, even without channels.
    bool sawPlaylistMark() const { return m_sawMark; }
    // Every line that is neither blank nor a directive is a stream address, and there is one:
    // a plain list of addresses, a playlist even without a mark.
    bool isAddressList() const { return m_sawAddressLine && !m_sawOtherLine; }
    // "#EXTINF" lines and the lines that stand for an entry without one (an address alone).
    qint64 entries() const { return m_entries; }

    // The lines are one stream's own playlist, not a list of channels: its segments (entries
    // of a duration above 0 under the tags only such a playlist has) or its variants, and not
    // one channel entry (a duration of -1 or 0, a channel's attributes, an address alone).
    bool isSingleStream() const;

private:
    // Sets the pending values from an "#EXTINF" line (or one joined with the lines that
    // continue it).
    template <typename Line>
    void readExtinf(Line line);
    // A line that goes on with the pending "#EXTINF" line, a value of which a line break cut.
    void continueEntry(QStringView line);
    template <typename Line>
    void noteDirective(Line line);
    // A trimmed line, of decoded text or of UTF-8 bytes.
    template <typename Line>
    void addTrimmedLine(Line line);
    // A line that is no directive: a channel when it is a stream address, or when it resolves
    // to one after an "#EXTINF" line.
    template <typename Line>
    void addAddressLine(Line line);
    // The line kept to see what follows it, as what it reads as alone: a channel at its
    // resolved address, or none.
    void releaseHeldLine();
    void emitChannel(const QString &url);
    void dropPending();
    // Notes whether a line that is no directive is a stream address.
    template <typename Line>
    void noteBodyLine(Line line);

    QString m_defaultName;
    Sink m_sink;
    qint64 m_maxCategories;
    QUrl m_base;
    std::optional<QString> m_title;
    std::optional<QString> m_logo;
    std::optional<QString> m_group;
    // The "#EXTINF" line gave a title of its own (not the default name).
    bool m_ownTitle = false;
    // Words after the "#EXTINF" line: the rest of its title if an address follows.
    std::optional<QString> m_titleRest;
    // A line kept until the next one: the rest of the title if an address follows directly,
    // else a channel at the address it resolves to, if any.
    std::optional<QString> m_heldLine;
    std::optional<QString> m_heldAddress;
    // The last directive was a variant's tag: the next address is that variant.
    bool m_variantNext = false;
    // The pending "#EXTINF" line while its entry may go on in the next line.
    std::optional<QString> m_openLine;
    int m_continuedLines = 0;
    QSet<QString> m_categories;
    bool m_sawMark = false;
    bool m_sawMediaPlaylistTag = false;
    bool m_sawVariant = false;
    bool m_sawChannelEntry = false;
    bool m_sawAddressLine = false;
    bool m_sawOtherLine = false;
    qint64 m_entries = 0;
};

// Bytes to lines: splits at each line feed or carriage return, decodes each line as UTF-8
// (invalid bytes become U+FFFD; neither byte ever falls inside a sequence) and hands it to the
// parser. A body that starts with a UTF-16 byte-order mark (either order, a "Unicode" save) is
// read as UTF-16 (unpaired surrogates and a cut last unit become U+FFFD) into UTF-8 first.
class M3uByteParser {
public:
    M3uByteParser(QString defaultName, M3uParser::Sink sink, qint64 maxLineBytes = kM3uMaxLineBytes,
                  qint64 maxCategories = kMaxCatalogueCategories);
    // A line longer than maxLineBytes in UTF-8 (a UTF-16 line's as read into it) is skipped
    // (only its first bytes are kept to tell what it was). Chunks may end anywhere, inside a
    // UTF-16 unit or character too.
    void feed(const QByteArray &bytes);
    // The end of the body: its last line, when it does not end with a line end, and then the
    // end of the lines.
    void finish();
    void setBase(const QUrl &base) { m_parser.setBase(base); }
    bool sawPlaylistMark() const { return m_parser.sawPlaylistMark(); }
    bool isAddressList() const { return m_parser.isAddressList(); }
    bool isSingleStream() const { return m_parser.isSingleStream(); }
    qint64 entries() const { return m_parser.entries(); }

private:
    enum class Encoding { unknown, utf8, utf16le, utf16be };

    void feedUtf8(const QByteArray &bytes);
    void feedUtf16(const QByteArray &bytes);
    void addLine(const char *data, qsizetype size);
    void endSkippedLine();

    M3uParser m_parser;
    qint64 m_maxLineBytes;
    // Unknown until the first two bytes tell whether they are a UTF-16 byte-order mark.
    Encoding m_encoding = Encoding::unknown;
    QByteArray m_start;
    // UTF-16: the first byte of a unit that a chunk's end cut, and a high surrogate waiting for
    // its low half (0 for none).
    std::optional<char> m_oddByte;
    char16_t m_highSurrogate = 0;
    QByteArray m_partial;
    // The line being read is over the limit: its bytes are dropped up to its end.
    bool m_skipping = false;
};

// The channels of a whole text, in file order; relative addresses are resolved against base
// when one is given.
std::vector<ChannelPtr> parseM3u(const QString &text, const QString &defaultName, const QUrl &base = {});

// The import job, blocking (for a worker): GET of the link, parsed while it arrives; returns
// the number of channels parsed (no target) or the rows of the new generation written into
// the target. Any failure (network, status, limits, database) propagates; a target's new
// generation is then dropped. A body with neither "#EXTM3U" nor "#EXTINF" (an HTML page, an
// error text, nothing) is not a playlist (NotASourceError), unless its lines, blanks and
// comments aside, are all stream addresses (a plain list of them); one past the limits fails with
// SourceTooLargeError; one whose entries all fail to make a channel, with NothingUsableError.
// One stream's own playlist (the segments or the variants of an HLS stream) is no list of
// channels (SingleStreamError).
qint64 importM3uLink(const QString &link, const QString &defaultName, const std::optional<CatalogueTarget> &target,
                     const M3uImportLimits &limits = {});

} // namespace telvora

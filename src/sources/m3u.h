#pragma once
// M3U playlists: the line parser, and the import job that downloads a playlist and parses it
// line by line while it arrives (only the current line is held), counting or writing the
// channels.

#include "base/http_client.h"
#include "catalogue/records.h"
#include "catalogue/writer.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace telvora {

inline constexpr int kM3uReceiveTimeoutMs = 90'000;
inline constexpr qint64 kM3uMaxLineBytes = 1 << 20;
inline constexpr qint64 kM3uMaxBodyBytes = qint64(512) << 20;

// Limits of an import; tests shorten them.
struct M3uImportLimits {
    int receiveTimeoutMs = kM3uReceiveTimeoutMs;
    qint64 maxLineBytes = kM3uMaxLineBytes;
    qint64 maxBodyBytes = kM3uMaxBodyBytes;
    int totalLimitMs = kLongTransferLimitMs;
    MinimumRate minimumRate;
    qint64 maxItems = kMaxCatalogueItems;
};

// The parser over one line at a time; it keeps the pending title, logo and group of the last
// "#EXTINF" line between lines.
class M3uParser {
public:
    using Sink = std::function<void(const ChannelPtr &)>;
    M3uParser(QString defaultName, Sink sink);

    // One line, without its line end (lines end at LF, CR or CRLF). A line that is neither a
    // directive nor a stream address (a separator, a bare word) makes no channel and drops the
    // pending values.
    void addLine(const QString &line);
    // The same for a line of UTF-8 bytes (invalid bytes read as U+FFFD); only the pieces that
    // end up in a channel are decoded.
    void addUtf8Line(const char *data, qsizetype size);

    // A "#EXTM3U" or an "#EXTINF" line was seen: the text is a playlist, even without channels.
    bool sawPlaylistMark() const { return m_sawMark; }

private:
    void setPending(std::optional<QString> logo, std::optional<QString> group, QString title);
    void emitChannel(const QString &url);
    void dropPending();

    QString m_defaultName;
    Sink m_sink;
    std::optional<QString> m_title;
    std::optional<QString> m_logo;
    std::optional<QString> m_group;
    bool m_sawMark = false;
};

// Bytes to lines: splits at each line feed or carriage return, decodes each line as UTF-8
// (invalid bytes become U+FFFD; neither byte ever falls inside a sequence) and hands it to the
// parser.
class M3uByteParser {
public:
    M3uByteParser(QString defaultName, M3uParser::Sink sink, qint64 maxLineBytes = kM3uMaxLineBytes);
    // Throws FormatError when a line grows over the limit.
    void feed(const QByteArray &bytes);
    // The last line, when the body does not end with a line end.
    void finish();
    bool sawPlaylistMark() const { return m_parser.sawPlaylistMark(); }

private:
    void addLine(const char *data, qsizetype size);

    M3uParser m_parser;
    qint64 m_maxLineBytes;
    QByteArray m_partial;
};

// The channels of a whole text, in file order.
std::vector<ChannelPtr> parseM3u(const QString &text, const QString &defaultName);

// The import job, blocking (for a worker): GET of the link, parsed while it arrives; returns
// the number of channels parsed (no target) or the rows of the new generation written into
// the target. Any failure (network, status, limits, database) propagates; a target's new
// generation is then dropped. A body with neither "#EXTM3U" nor "#EXTINF" (an HTML page, an
// error text, nothing) is not a playlist and fails with FormatError.
qint64 importM3uLink(const QString &link, const QString &defaultName, const std::optional<CatalogueTarget> &target,
                     const M3uImportLimits &limits = {});

} // namespace telvora

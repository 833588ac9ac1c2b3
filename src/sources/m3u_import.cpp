// The M3U import job: the download, parsed while it arrives, written by a thread of its own.

#include "sources/m3u.h"

#include "base/errors.h"
#include "base/http_client.h"
#include "base/task_wait.h"
#include "catalogue/piped_writer.h"

namespace telvora {

namespace {

QString singleStreamMessage()
{
    return QStringLiteral("The link is a single stream, not a list of channels.");
}

} // namespace

qint64 importM3uLink(const QString &link, const QString &defaultName, const std::optional<CatalogueTarget> &target,
                     const M3uImportLimits &limits)
{
    std::unique_ptr<CatalogueWriter> writer;
    if (target)
        writer = CatalogueWriter::create(*target);
    std::optional<PipedWriter> pipe;
    try {
        if (writer)
            pipe.emplace(*writer);
        HttpClientOptions options;
        options.connectTimeoutMs = limits.headTimeoutMs;
        options.receiveTimeoutMs = limits.receiveTimeoutMs;
        options.streamLimitMs = limits.totalLimitMs;
        options.minimumRate = limits.minimumRate;
        HttpClient http(options);
        qint64 count = 0;
        M3uByteParser parser(
            defaultName,
            [&](const ChannelPtr &channel) {
                if (++count > limits.maxItems)
                    throw SourceTooLargeError(SourceKind::playlist, QStringLiteral("The playlist has too many channels."));
                if (pipe)
                    pipe->add(channel);
            },
            limits.maxLineBytes, limits.maxCategories);
        qint64 received = 0;
        HttpRequest request;
        request.url = link;
        // Relative addresses are the playlist's own: they resolve against where it was found.
        request.onHead = [&parser](const HttpResponse &head) { parser.setBase(head.url); };
        waitForTask(http.stream(std::move(request), [&](const QByteArray &chunk) {
            received += chunk.size();
            // A stream address pasted as a playlist link, or a small coded body that inflates
            // without end, would never end.
            if (received > limits.maxBodyBytes)
                throw SourceTooLargeError(SourceKind::playlist, QStringLiteral("The playlist is too large."));
            parser.feed(chunk);
        }));
        parser.finish();
        // Known only at the end: one channel entry anywhere makes the list a channel list.
        if (parser.isSingleStream())
            throw SingleStreamError(SourceKind::playlist, singleStreamMessage());
        // A plain list of stream addresses is a playlist without a mark.
        if (!parser.sawPlaylistMark() && !parser.isAddressList())
            throw NotASourceError(SourceKind::playlist, QStringLiteral("The answer is not a playlist."));
        if (count == 0 && parser.entries() > 0)
            throw NothingUsableError(SourceKind::playlist, parser.entries());
        if (!writer)
            return count;
        pipe->finish();
        pipe.reset();
        return writer->commit();
    } catch (...) {
        // The writing thread ends before its writer goes.
        pipe.reset();
        if (writer)
            writer->abort();
        throw;
    }
}

} // namespace telvora

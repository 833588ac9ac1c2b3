/*
 * Downloads channel, film and series catalogues from an Xtream service and stores each as a new
 * generation that takes effect on commit. The three download functions differ in the client call
 * they make and share intoNewGeneration(), which sets up the writer, pipe and client and cleans up
 * on failure. Records flow from the client's callback into the pipe and from there to the writer.
 * The download functions block until the work is over; their run counterparts do the same in a
 * worker and return a future.
 */
#include "sources/catalogue_downloads.h"

#include "base/task_wait.h"
#include "base/workers.h"
#include "catalogue/piped_writer.h"

namespace telvora {

namespace {

HttpClientOptions jobHttpOptions(const CatalogueJobLimits &limits)
{
    HttpClientOptions options;
    // The head timeout of the job serves as the connect timeout of the HTTP client.
    options.connectTimeoutMs = limits.headTimeoutMs;
    options.receiveTimeoutMs = limits.receiveTimeoutMs;
    options.answerLimitMs = limits.answerLimitMs;
    options.streamLimitMs = limits.streamLimitMs;
    options.minimumRate = limits.minimumRate;
    options.maxAnswerBytes = limits.maxAnswerBytes;
    return options;
}

// Writer first (its failure leaves nothing to undo), then the download into it, written on a
// thread of its own while the answer is read and parsed; commit() hands the last records over
// and commits. Any later failure drops the new generation and passes the error on unchanged.
template <typename Download>
auto intoNewGeneration(const CatalogueTarget &target, const CatalogueJobLimits &limits, Download download)
{
    // Created outside the try block: if this throws, there is no writer to abort.
    std::unique_ptr<CatalogueWriter> writer = CatalogueWriter::create(target);
    // Declared outside the try block so that the handler can end it, and after the writer it
    // refers to, so that it is also destroyed first.
    std::optional<PipedWriter> pipe;
    try {
        pipe.emplace(*writer);
        // The client and its HTTP connection live on this frame, so a download has to be finished
        // by the time the callable returns.
        HttpClient http(jobHttpOptions(limits));
        XtreamClient client(http);
        client.catalogueReceiveTimeoutMs = limits.receiveTimeoutMs;
        client.maxCatalogueElements = limits.maxItems;
        client.maxCatalogueBytes = limits.maxBodyBytes;
        client.maxCategories = limits.maxCategories;
        client.accountCheckLimitMs = limits.accountCheckLimitMs;
        const auto commit = [&] {
            // The order matters: finish() passes on the remaining records, the reset ends the
            // writing thread, and only then does this thread use the writer to commit.
            pipe->finish();
            pipe.reset();
            return writer->commit();
        };
        return download(client, *pipe, commit);
    } catch (...) {
        // The writing thread ends before its writer goes.
        pipe.reset();
        // Reached after a failed commit too, since commit() runs inside the try block.
        writer->abort();
        throw;
    }
}

} // namespace

ChannelDownloadResult downloadChannelCatalogue(const XtreamCredentials &credentials, const QString &defaultName,
                                               const QString &invalidLoginMessage, const CatalogueTarget &target,
                                               const CatalogueJobLimits &limits)
{
    return intoNewGeneration(target, limits, [&](XtreamClient &client, PipedWriter &writer, const auto &commit) {
        // The wait keeps the client and the captured references valid while channels arrive, and
        // an error thrown here skips the commit.
        const std::optional<AccountExpiry> expiry = waitForTask(client.downloadLiveChannels(
            credentials, invalidLoginMessage, [&](const ChannelPtr &channel) { writer.add(channel); }, defaultName));
        // The commit happens while the result is being built, after the whole download; the
        // expiry, which may be absent, comes from the download itself.
        return ChannelDownloadResult{commit(), expiry};
    });
}

qint64 downloadFilmCatalogue(const XtreamCredentials &credentials, const QString &defaultName,
                             const CatalogueTarget &target, const CatalogueJobLimits &limits)
{
    return intoNewGeneration(target, limits, [&](XtreamClient &client, PipedWriter &writer, const auto &commit) {
        waitForTask(client.downloadFilms(credentials, [&](const FilmPtr &film) { writer.add(film); }, defaultName));
        // Called after the wait, so that a download that fails halfway never becomes the current
        // generation.
        return commit();
    });
}

qint64 downloadSeriesCatalogue(const XtreamCredentials &credentials, const QString &defaultName,
                               const CatalogueTarget &target, const CatalogueJobLimits &limits)
{
    return intoNewGeneration(target, limits, [&](XtreamClient &client, PipedWriter &writer, const auto &commit) {
        waitForTask(
            client.downloadSeries(credentials, [&](const SeriesPtr &series) { writer.add(series); }, defaultName));
        return commit();
    });
}

QFuture<ChannelDownloadResult> runChannelDownload(const XtreamCredentials &credentials, const QString &defaultName,
                                                  const QString &invalidLoginMessage, const CatalogueTarget &target,
                                                  CatalogueJobLimits limits)
{
    // Everything is captured by copy, because the worker may run after the caller's arguments are
    // gone.
    return runInWorker([credentials, defaultName, invalidLoginMessage, target, limits] {
        return downloadChannelCatalogue(credentials, defaultName, invalidLoginMessage, target, limits);
    });
}

QFuture<qint64> runFilmDownload(const XtreamCredentials &credentials, const QString &defaultName,
                                const CatalogueTarget &target, CatalogueJobLimits limits)
{
    return runInWorker([credentials, defaultName, target, limits] {
        return downloadFilmCatalogue(credentials, defaultName, target, limits);
    });
}

QFuture<qint64> runSeriesDownload(const XtreamCredentials &credentials, const QString &defaultName,
                                  const CatalogueTarget &target, CatalogueJobLimits limits)
{
    return runInWorker([credentials, defaultName, target, limits] {
        return downloadSeriesCatalogue(credentials, defaultName, target, limits);
    });
}

} // namespace telvora

// The M3U import job: the download, parsed while it arrives, written by a thread of its own.

#include "sources/m3u.h"

#include "base/errors.h"
#include "base/http_client.h"
#include "base/task_wait.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace telvora {

namespace {

// Writes the channels on a thread of its own while the download and the parse go on. The
// records reach the writer in file order, one by one, so its batches and positions are those
// of a writer fed directly; they cross over a flush's worth at a time, at most two waiting.
class PipedWriter {
public:
    explicit PipedWriter(CatalogueWriter &writer) : m_writer(writer), m_thread([this] { run(); })
    {
        m_batch.reserve(kCatalogueWriterBatch);
    }
    ~PipedWriter() { stop(true); }
    PipedWriter(const PipedWriter &) = delete;
    PipedWriter &operator=(const PipedWriter &) = delete;

    // Throws the writer's failure, when it had one, at the next handoff.
    void add(const ChannelPtr &channel)
    {
        m_batch.push_back(channel);
        if (int(m_batch.size()) >= kCatalogueWriterBatch)
            handOff();
    }
    // Every channel written (the writer's own buffer may still hold the last ones).
    void finish()
    {
        handOff();
        stop(false);
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    static constexpr size_t kWaitingBatches = 2;

    void handOff()
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_queue.size() < kWaitingBatches || m_failure; });
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (m_batch.empty())
            return;
        m_queue.push_back(std::move(m_batch));
        m_batch = {};
        m_batch.reserve(kCatalogueWriterBatch);
        m_ready.notify_one();
    }

    // Dropping leaves what waits unwritten: the caller aborts the generation.
    void stop(bool drop)
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
            if (drop)
                m_queue.clear();
        }
        m_ready.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    void run()
    {
        for (;;) {
            std::vector<CatalogueRecord> batch;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty() || m_closing; });
                if (m_queue.empty())
                    return;
                batch = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_room.notify_one();
            try {
                for (const CatalogueRecord &record : batch)
                    m_writer.add(record);
            } catch (...) {
                std::lock_guard lock(m_mutex);
                m_failure = std::current_exception();
                m_queue.clear();
                m_room.notify_one();
                return;
            }
        }
    }

    CatalogueWriter &m_writer;
    std::vector<CatalogueRecord> m_batch; // the producer's own
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<std::vector<CatalogueRecord>> m_queue;
    std::exception_ptr m_failure;
    bool m_closing = false;
    std::thread m_thread; // last: starts once the rest is built
};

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
        if (!parser.sawPlaylistMark())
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

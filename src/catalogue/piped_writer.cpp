/*
 * Passes records from a producer thread to a CatalogueWriter on a second thread through a bounded
 * queue of batches. add fills a private batch, handOff queues it under the mutex, and run takes
 * batches off and writes them. finish must come after the last add; it flushes, joins the thread
 * and rethrows a writer failure.
 */
#include "catalogue/piped_writer.h"

namespace telvora {

PipedWriter::PipedWriter(CatalogueWriter &writer) : m_writer(writer), m_thread([this] { run(); })
{
    m_batch.reserve(kCatalogueWriterBatch);
}

PipedWriter::~PipedWriter()
{
    stop(true);
}

void PipedWriter::add(CatalogueRecord record)
{
    m_batch.push_back(std::move(record));
    if (int(m_batch.size()) >= kCatalogueWriterBatch)
        handOff();
}

void PipedWriter::finish()
{
    handOff();
    stop(false);
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void PipedWriter::handOff()
{
    std::unique_lock lock(m_mutex);
    // The wait also ends on a failure, since the thread that would make room has stopped taking
    // batches by then.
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

void PipedWriter::stop(bool drop)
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

void PipedWriter::run()
{
    for (;;) {
        std::vector<CatalogueRecord> batch;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return !m_queue.empty() || m_closing; });
            // An empty queue here means closing; batches still queued are written first, which
            // lets finish drain them.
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

} // namespace telvora

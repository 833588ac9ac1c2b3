#pragma once
// A catalogue writer fed from another thread: the records a download parses go to the writer on
// a thread of its own, so parsing and writing run side by side. They reach the writer in the
// order given, one by one, so its batches and positions are those of a writer fed directly;
// they cross over a batch at a time, at most two waiting.

#include "catalogue/writer.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace telvora {

class PipedWriter {
public:
    explicit PipedWriter(CatalogueWriter &writer);
    // Dropping it unfinished leaves what waits unwritten: the caller aborts the generation.
    ~PipedWriter();
    PipedWriter(const PipedWriter &) = delete;
    PipedWriter &operator=(const PipedWriter &) = delete;

    // Throws the writer's failure, when it had one, at the next handoff.
    void add(CatalogueRecord record);
    // Every record written (the writer's own buffer may still hold the last ones); then the
    // writer may be committed.
    void finish();

private:
    static constexpr size_t kWaitingBatches = 2;

    void handOff();
    void stop(bool drop);
    void run();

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

} // namespace telvora

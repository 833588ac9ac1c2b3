#pragma once
// Freed memory back to the system. The C library keeps what a thread freed in that thread's
// arena: after a large job in a worker (a guide or a catalogue import, a search over a big
// catalogue, a playlist's deletion) the process stays as large as the job's peak, arena after
// arena, though the heap in use is small again. The watch looks every few seconds at how much
// resident memory is not in use by the heap and gives the freed pages back once that grew
// beyond a margin since the last release.

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>

namespace telvora {

// The process's resident anonymous memory and the heap's bytes in use, in bytes; 0 where
// unknown.
struct HeapFigures {
    qint64 residentAnon = 0;
    qint64 inUse = 0;
};
HeapFigures readHeapFigures();

// Gives the free pages of every arena back to the system (glibc's malloc_trim); false where
// the C library has no such call. It walks every arena: run it off the UI thread.
bool releaseFreedHeap();

// What the watch reads and how it releases (the process's own by default).
struct HeapReleaseHooks {
    std::function<HeapFigures()> read = readHeapFigures;
    // Runs the release; `done` is called on the watch's thread once it ended. None: in a worker.
    std::function<void(std::function<void()> done)> release;
};

class FreedHeapWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 10'000;
    static constexpr qint64 kDefaultMarginBytes = 32LL * 1024 * 1024;

    explicit FreedHeapWatch(QObject *parent = nullptr, HeapReleaseHooks hooks = {}, int intervalMs = kDefaultIntervalMs,
                            qint64 marginBytes = kDefaultMarginBytes);

    // One look: a release when the memory held beyond the heap in use grew past the margin.
    void check();
    // A release now (memory pressure, the background, a playlist gone), unless one runs.
    void releaseNow();
    int releases() const { return m_releases; }

private:
    void released();

    HeapReleaseHooks m_hooks;
    QTimer m_timer;
    qint64 m_margin;
    // Resident memory beyond the heap in use after the last release (or at start).
    qint64 m_heldAfterRelease = 0;
    bool m_running = false;
    int m_releases = 0;
};

} // namespace telvora

/*
 * Compares resident anonymous memory with the heap's bytes in use and has freed pages given back
 * when the gap grows too far. A timer tick runs check(), which may call releaseNow(); when the
 * release hook reports its end, released() records the remaining gap as the baseline for later
 * checks. One flag keeps releases from overlapping.
 */
#include "base/heap_release.h"

#include "base/workers.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPointer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace telvora {

namespace {

qint64 statusKiB(const QByteArray &status, const QByteArray &field)
{
    // The newline ties the match to a line start, so the caller prepends one for the first line.
    // In "\nRssAnon:\t5120 kB" the match is at 0, the value starts at 9 and 5120 is returned.
    const qsizetype at = status.indexOf('\n' + field + ':');
    if (at < 0)
        return 0;
    const qsizetype end = status.indexOf('\n', at + 1);
    const QByteArray value = status.mid(at + field.size() + 2, end < 0 ? -1 : end - at - field.size() - 2).trimmed();
    return value.split(' ').first().toLongLong();
}

} // namespace

HeapFigures readHeapFigures()
{
    HeapFigures figures;
    QFile file(QStringLiteral("/proc/self/status"));
    if (file.open(QIODevice::ReadOnly))
        figures.residentAnon = statusKiB('\n' + file.readAll(), "RssAnon") * 1024;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    figures.inUse = qint64(info.uordblks) + qint64(info.hblkhd);
#endif
    return figures;
}

bool releaseFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
    return true;
#else
    return false;
#endif
}

FreedHeapWatch::FreedHeapWatch(QObject *parent, HeapReleaseHooks hooks, int intervalMs, qint64 marginBytes)
    : QObject(parent), m_hooks(std::move(hooks)), m_margin(marginBytes)
{
    if (!m_hooks.release) {
        // A watcher the watch owns rather than a continuation on it: one whose context is gone
        // by the time the worker ends asserts (the watch can go first when the app closes).
        m_hooks.release = [this](std::function<void()> done) {
            auto *watcher = new QFutureWatcher<bool>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done = std::move(done)] {
                watcher->deleteLater();
                done();
            });
            // Set only after the connection, so a quick finish is not missed.
            watcher->setFuture(runInWorker([] { return releaseFreedHeap(); }));
        };
    }
    const HeapFigures start = m_hooks.read();
    m_heldAfterRelease = start.residentAnon - start.inUse;
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &FreedHeapWatch::check);
    m_timer.start();
}

void FreedHeapWatch::check()
{
    if (m_running)
        return;
    const HeapFigures now = m_hooks.read();
    if (now.residentAnon <= 0)
        return;
    const qint64 held = now.residentAnon - now.inUse;
    // With 20 MiB held after the last release and a 32 MiB margin, 52 MiB is left alone and
    // anything above triggers.
    if (held > m_heldAfterRelease + m_margin)
        releaseNow();
}

void FreedHeapWatch::releaseNow()
{
    if (m_running)
        return;
    m_running = true;
    ++m_releases;
    QPointer<FreedHeapWatch> self(this);
    m_hooks.release([self] {
        if (self)
            self->released();
    });
}

void FreedHeapWatch::released()
{
    m_running = false;
    const HeapFigures after = m_hooks.read();
    // Measured, not reset to zero: what the release could not return must not trigger another at
    // the next tick.
    m_heldAfterRelease = after.residentAnon - after.inUse;
}

} // namespace telvora

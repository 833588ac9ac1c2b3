#pragma once
// What the screen benchmarks share to time frames in an offscreen window.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>

#include <algorithm>
#include <vector>

namespace telvora::bench {

// Processes events until the window has swapped a frame after the call (the caller's
// frameSwapped connection sets `swapped`); false after 5 s.
inline bool waitForFrame(QQuickWindow *window, bool &swapped)
{
    swapped = false;
    window->requestUpdate();
    QElapsedTimer limit;
    limit.start();
    while (!swapped && limit.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // No event loop runs here, so the rows the view let go of wait for their deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return swapped;
}

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace telvora::bench

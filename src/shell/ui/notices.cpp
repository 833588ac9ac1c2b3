/*
 * Shows one timed message at a time and keeps the others in arrival order. The timer and outside
 * callers both end a message through hideCurrent(), which presents the next in the queue or clears
 * the area.
 */
#include "shell/ui/notices.h"

namespace telvora {

NoticeCenter::NoticeCenter(QObject *parent) : QObject(parent) {}

void NoticeCenter::showSnack(const QString &text)
{
    show(text, kSnackMs, true);
}

void NoticeCenter::show(const QString &text, int durationMs, bool hideCurrent)
{
    if (hideCurrent) {
        // Only the notice on screen gives way; the queued ones still follow.
        present({text, durationMs});
        return;
    }
    if (m_showing) {
        m_queue.push_back({text, durationMs});
        return;
    }
    present({text, durationMs});
}

void NoticeCenter::present(const Pending &notice)
{
    // The timer of a replaced message must not end its successor early.
    m_timer.cancel();
    m_text = notice.text;
    m_showing = true;
    Q_EMIT changed();
    m_timer = appScheduler().schedule(std::chrono::milliseconds(notice.durationMs), [this] { hideCurrent(); });
}

void NoticeCenter::hideCurrent()
{
    m_timer.cancel();
    if (!m_queue.empty()) {
        const Pending next = m_queue.front();
        m_queue.pop_front();
        present(next);
        return;
    }
    // Hiding when nothing is shown or queued emits no signal.
    if (!m_showing)
        return;
    m_showing = false;
    m_text.clear();
    Q_EMIT changed();
}

NoticeCenter &notices()
{
    static NoticeCenter *center = new NoticeCenter;
    return *center;
}

} // namespace telvora

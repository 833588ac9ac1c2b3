/*
 * Shows one timed notice, queues others and ties them to the page they were shown on. show()
 * records the current page and either presents or queues; the timer and outside callers both end a
 * notice through hideCurrent(), which presents the next one or clears the area. A depth change of
 * the followed navigator drops the notices whose page is no longer current.
 */
#include "shell/ui/notice_center.h"

#include "shell/navigation/navigator.h"

#include <algorithm>

namespace telvora {

NoticeCenter::NoticeCenter(QObject *parent) : QObject(parent) {}

void NoticeCenter::follow(Navigator *navigator)
{
    if (m_navigator == navigator)
        return;
    disconnect(m_following);
    m_navigator = navigator;
    if (navigator)
        m_following = connect(navigator, &Navigator::depthChanged, this, &NoticeCenter::dropNoticesOfLeftPages);
}

void NoticeCenter::showSnack(const QString &text)
{
    show(text, kSnackMs, true);
}

void NoticeCenter::show(const QString &text, int durationMs, bool hideCurrent)
{
    show(text, durationMs, hideCurrent, NoticeScope::page);
}

void NoticeCenter::show(const QString &text, int durationMs, bool hideCurrent, NoticeScope scope)
{
    // With no page to belong to, even a page-scoped notice is stored unscoped, so later navigation
    // leaves it alone.
    const Pending notice{text, durationMs, scope == NoticeScope::page && currentPage(), currentPage()};
    if (hideCurrent || !m_showing) {
        // Only the notice on screen gives way; the queued ones still follow.
        present(notice);
        return;
    }
    m_queue.push_back(notice);
}

void NoticeCenter::present(const Pending &notice)
{
    // Without this the replaced notice's timer could cut the new one short.
    m_timer.cancel();
    m_current = notice;
    m_text = notice.text;
    m_showing = true;
    Q_EMIT changed();
    m_timer = appScheduler().schedule(std::chrono::milliseconds(notice.durationMs), [this] { hideCurrent(); });
}

void NoticeCenter::hideCurrent()
{
    m_timer.cancel();
    if (!m_queue.empty()) {
        // Copied out, because present() takes a reference and the pop destroys the element.
        const Pending next = m_queue.front();
        m_queue.pop_front();
        present(next);
        return;
    }
    if (!m_showing)
        return;
    m_showing = false;
    m_text.clear();
    m_current = {};
    Q_EMIT changed();
}

Route *NoticeCenter::currentPage() const
{
    if (!m_navigator)
        return nullptr;
    for (int i = m_navigator->depth() - 1; i >= 0; --i) {
        Route *route = m_navigator->routeAt(i);
        if (!route->isDialog())
            return route;
    }
    return nullptr;
}

bool NoticeCenter::concernsCurrentPage(const Pending &notice) const
{
    // A page that was deleted leaves a null pointer, which is never the current page.
    return !notice.scoped || notice.page == currentPage();
}

void NoticeCenter::dropNoticesOfLeftPages()
{
    // The queue is cleaned first, so that hideCurrent() below can bring up only a notice that
    // still concerns the current page.
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [this](const Pending &p) { return !concernsCurrentPage(p); }),
                  m_queue.end());
    if (m_showing && !concernsCurrentPage(m_current))
        hideCurrent();
}

NoticeCenter &notices()
{
    static NoticeCenter *center = new NoticeCenter;
    return *center;
}

} // namespace telvora

/*
 * Offers each key press and release of a window to its registered handlers by filtering the
 * window's events. The registry is a child of the window, which is how it is found again and why
 * it is destroyed with it.
 */
#include "shell/focus/keyboard_handlers.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace telvora {

KeyboardHandlers::KeyboardHandlers(QQuickWindow *window) : QObject(window)
{
    window->installEventFilter(this);
}

KeyboardHandlers &KeyboardHandlers::of(QQuickWindow *window)
{
    if (auto *found = window->findChild<KeyboardHandlers *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new KeyboardHandlers(window);
}

quint64 KeyboardHandlers::add(Handler handler)
{
    const quint64 id = m_nextId++;
    m_handlers.push_back({id, std::move(handler)});
    return id;
}

void KeyboardHandlers::remove(quint64 id)
{
    std::erase_if(m_handlers, [id](const Entry &e) { return e.id == id; });
}

bool KeyboardHandlers::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto &key = *static_cast<QKeyEvent *>(event);
    // A handler may remove itself or another one while the event goes round.
    std::vector<quint64> ids;
    // With handlers 1, 2 and 3, if 1 removes 2, the lookup below skips 2 and still calls 3. A
    // handler added meanwhile waits for the next event.
    for (const Entry &e : m_handlers)
        ids.push_back(e.id);
    bool taken = false;
    for (const quint64 id : ids) {
        const auto it = std::find_if(m_handlers.begin(), m_handlers.end(), [id](const Entry &e) { return e.id == id; });
        if (it == m_handlers.end())
            continue;
        // Copied because a handler that removes itself would otherwise destroy the function while
        // it runs.
        const Handler handler = it->handler;
        // The call stands left of the "or", so later handlers still run after one has taken the
        // key.
        taken = handler(key) || taken;
    }
    return taken;
}

} // namespace telvora

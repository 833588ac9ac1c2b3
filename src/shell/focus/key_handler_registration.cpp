/*
 * Connects a QML page to its window's key handler registry for as long as the item is in that
 * window. Entering a window adds a callback that turns each key event into the keyEvent signal,
 * and leaving it or being destroyed removes the callback by its id.
 */
#include "shell/focus/key_handler_registration.h"

#include "shell/focus/keyboard_handlers.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace telvora {

WindowKeyEvent::WindowKeyEvent(const QKeyEvent &event)
    : m_key(event.key()), m_modifiers(int(event.modifiers())), m_down(event.type() == QEvent::KeyPress),
      m_repeat(event.isAutoRepeat())
{
}

KeyHandlerRegistration::KeyHandlerRegistration(QQuickItem *parent) : QQuickItem(parent) {}

KeyHandlerRegistration::~KeyHandlerRegistration()
{
    unregister();
}

void KeyHandlerRegistration::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        // The old registration goes first, so an item moved between windows is never registered in
        // two.
        unregister();
        if (value.window) {
            m_window = value.window;
            QPointer<KeyHandlerRegistration> self(this);
            m_id = KeyboardHandlers::of(value.window).add([self](const QKeyEvent &key) {
                if (!self)
                    return false;
                // This object lives on the stack, so a QML handler must set accepted during the
                // signal and must not keep the event.
                WindowKeyEvent event(key);
                emit self->keyEvent(&event);
                return event.accepted();
            });
            emit registeredChanged();
        }
    }
    QQuickItem::itemChange(change, value);
}

void KeyHandlerRegistration::unregister()
{
    if (m_id != 0 && m_window)
        KeyboardHandlers::of(m_window).remove(m_id);
    const bool was = m_id != 0;
    // Cleared before the signal, so listeners already read registered as false.
    m_id = 0;
    m_window = nullptr;
    if (was)
        emit registeredChanged();
}

} // namespace telvora

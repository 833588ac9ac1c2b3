/*
 * Turns keys, clicks and holds on one focusable item into a few virtual hooks, which by default
 * emit the matching signals. A left press starts a single-shot timer: if it fires first the hold
 * is a long press, and if the release comes first it is a click. Focus changes are filtered
 * through a stored flag, so listeners hear only real transitions.
 */
#include "shell/focus/focus_action_wrapper.h"

#include "shell/focus/focus_panel.h"
#include "shell/focus/focus_tree.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QStyleHints>

namespace telvora {

bool isSelectKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

namespace {

bool isActivationKey(int key)
{
    return isSelectKey(key) || key == Qt::Key_Space;
}

} // namespace


FocusActionWrapper::FocusActionWrapper(QQuickItem *parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    m_pointerHold.setSingleShot(true);
    m_pointerHold.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_pointerHold, &QTimer::timeout, this, [this] {
        // Set before the hook runs, so the release that ends this hold does not activate the item
        // as well.
        m_pointerLongPressed = true;
        pointerLongPressed();
    });
}

void FocusActionWrapper::setAutofocus(bool autofocus)
{
    if (autofocus == m_autofocus)
        return;
    m_autofocus = autofocus;
    emit autofocusChanged();
}

void FocusActionWrapper::componentComplete()
{
    QQuickItem::componentComplete();
    if (!m_autofocus)
        return;
    // Asks for the focus when nothing in its page has it yet. The focus scopes between the
    // item and its page (a list view is one) take it too, else the page's focus would stop at
    // them and the item would never have the active focus.
    QQuickItem *scope = enclosingPageScope(this);
    if (scope && scope->scopedFocusItem())
        return;
    setFocus(true);
    for (QQuickItem *p = parentItem(); p && p != scope; p = p->parentItem()) {
        if (p->isFocusScope())
            p->setFocus(true);
    }
}

void FocusActionWrapper::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemActiveFocusHasChanged)
        updateFocused();
}

void FocusActionWrapper::updateFocused()
{
    // An item that is a focus scope also has active focus while a child holds it; comparing with
    // the window's focus item rules that case out.
    const bool now = hasActiveFocus() && window() && window()->activeFocusItem() == this;
    if (now == m_focused)
        return;
    m_focused = now;
    emit focusedChanged();
    focusStateChanged();
    emit focusChange(now);
}

void FocusActionWrapper::keyPressEvent(QKeyEvent *event)
{
    // Keypad Enter carries the keypad modifier; a chord is not an activation.
    const Qt::KeyboardModifiers chord = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (isActivationKey(event->key()) && !(event->modifiers() & chord)) {
        // Repeats of a held key are swallowed: accepted, so no parent acts on them, but without a
        // second activation.
        if (!event->isAutoRepeat())
            activated();
        event->accept();
        return;
    }
    event->ignore();
}

void FocusActionWrapper::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore();
}

void FocusActionWrapper::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    emit pressedChanged();
}

void FocusActionWrapper::mousePressEvent(QMouseEvent *event)
{
    // Accepting makes this item the mouse grabber, so the release arrives here even when the
    // pointer has left the item.
    event->accept();
    if (event->button() == Qt::LeftButton) {
        m_pointerLongPressed = false;
        setPressed(true);
        m_pointerHold.start();
    }
}

void FocusActionWrapper::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool inside = contains(event->position());
    if (event->button() == Qt::RightButton) {
        if (inside)
            secondaryTapped();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pointerHold.stop();
    setPressed(false);
    // Releasing outside cancels the click. Focus is taken before the action runs, so an action
    // that moves the focus elsewhere has the last word.
    if (inside && !m_pointerLongPressed) {
        if (m_focusOnClick && activeFocusOnTab())
            forceActiveFocus(Qt::MouseFocusReason);
        activated();
    }
    m_pointerLongPressed = false;
}

void FocusActionWrapper::mouseUngrabEvent()
{
    // Once the grab is lost, for instance to a list that starts scrolling, no release follows; a
    // running timer would still report a long press.
    m_pointerHold.stop();
    setPressed(false);
}

} // namespace telvora

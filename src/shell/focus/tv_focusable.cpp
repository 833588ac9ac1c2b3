#include "shell/focus/tv_focusable.h"

#include "shell/app.h"
#include "shell/focus/focus_highlight_mode.h"
#include "shell/focus/focus_panel.h"
#include "shell/focus/focus_tree.h"
#include "shell/theme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QStyleHints>

namespace telvora {

BorderSide focusBorderSide(const Theme &theme)
{
    return {theme.onSurface(), 3, true};
}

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

// The highlight over the item's content: an 8 % fill and the focus border.
class FocusHighlightItem : public QQuickItem {
public:
    explicit FocusHighlightItem(QQuickItem *parent) : QQuickItem(parent)
    {
        setFlag(ItemHasContents);
        setZ(1e6);
        setVisible(false);
        setObjectName(QStringLiteral("focusHighlight"));
    }
    void setSide(const BorderSide &side)
    {
        m_side = side;
        update();
    }
    BorderSide side() const { return m_side; }

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override
    {
        QSGNode *root = old;
        if (!root) {
            root = new QSGNode;
            for (int i = 0; i < 5; ++i)
                root->appendChildNode(window()->createRectangleNode());
        }
        const qreal w = width(), h = height(), b = std::min({m_side.width, w / 2, h / 2});
        QColor fill = m_side.color;
        fill.setAlphaF(0.08f);
        const QRectF rects[5] = {{0, 0, w, h}, {0, 0, w, b}, {0, h - b, w, b}, {0, b, b, h - 2 * b},
                                 {w - b, b, b, h - 2 * b}};
        int i = 0;
        for (QSGNode *child = root->firstChild(); child; child = child->nextSibling(), ++i) {
            auto *rect = static_cast<QSGRectangleNode *>(child);
            rect->setRect(rects[i]);
            rect->setColor(i == 0 ? fill : m_side.color);
        }
        return root;
    }

private:
    BorderSide m_side{QColor(Qt::white), 3, true};
};

// ---- FocusActionWrapper

FocusActionWrapper::FocusActionWrapper(QQuickItem *parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    m_pointerHold.setSingleShot(true);
    m_pointerHold.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_pointerHold, &QTimer::timeout, this, [this] {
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
    if (inside && !m_pointerLongPressed) {
        if (m_focusOnClick && activeFocusOnTab())
            forceActiveFocus(Qt::MouseFocusReason);
        activated();
    }
    m_pointerLongPressed = false;
}

void FocusActionWrapper::mouseUngrabEvent()
{
    m_pointerHold.stop();
    setPressed(false);
}

// ---- TvFocusable

TvFocusable::TvFocusable(QQuickItem *parent) : FocusActionWrapper(parent)
{
    m_highlight = new FocusHighlightItem(this);
    connect(&FocusHighlightMode::instance(), &FocusHighlightMode::traditionalChanged, this, &TvFocusable::updateHighlight);
    if (App *app = App::instance())
        connect(app, &App::themeChanged, this, &TvFocusable::updateHighlight);
}

TvFocusable::~TvFocusable()
{
    m_longPressTimer.cancel();
    SelectedRowFocus::mark(this, false, false);
}

void TvFocusable::setShowHighlight(bool show)
{
    if (show == m_showHighlight)
        return;
    m_showHighlight = show;
    updateHighlight();
}

void TvFocusable::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    SelectedRowFocus::mark(this, m_selected, autofocus());
    emit selectedChanged();
}

void TvFocusable::setAutofocus(bool autofocus)
{
    FocusActionWrapper::setAutofocus(autofocus);
    SelectedRowFocus::mark(this, m_selected, autofocus);
}

bool TvFocusable::highlightShown() const
{
    return m_showHighlight && focused() && FocusHighlightMode::instance().traditional();
}

void TvFocusable::updateHighlight()
{
    const bool shown = highlightShown();
    if (shown) {
        App *app = App::instance();
        if (app && app->theme())
            m_highlight->setSide(focusBorderSide(*app->theme()));
        m_highlight->setSize(size());
    }
    m_highlight->setVisible(shown);
    emit highlightChanged();
}

void TvFocusable::focusStateChanged()
{
    updateHighlight();
}

void TvFocusable::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    FocusActionWrapper::geometryChange(newGeometry, oldGeometry);
    m_highlight->setSize(newGeometry.size());
}

bool TvFocusable::hasLongPress() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&FocusActionWrapper::longPress);
    return isSignalConnected(signal);
}

void TvFocusable::fireLongPress()
{
    m_longPressFired = true;
    // No haptics on this platform.
    emit longPress();
}

void TvFocusable::keyPressEvent(QKeyEvent *event)
{
    if (!hasLongPress() || !isSelectKey(event->key()) || !focused()) {
        FocusActionWrapper::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat())
        return;
    m_longPressFired = false;
    m_selectPressed = true;
    m_longPressTimer.cancel();
    QPointer<TvFocusable> self(this);
    m_longPressTimer = appScheduler().schedule(std::chrono::milliseconds(kSelectHoldMs), [self] {
        if (self)
            self->fireLongPress();
    });
}

void TvFocusable::keyReleaseEvent(QKeyEvent *event)
{
    if (!hasLongPress() || !isSelectKey(event->key()) || !focused()) {
        FocusActionWrapper::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat())
        return;
    m_longPressTimer.cancel();
    // A release whose press went elsewhere (the press opened this page) selects nothing.
    if (m_selectPressed && !m_longPressFired)
        emit select();
    m_longPressFired = false;
    m_selectPressed = false;
}

} // namespace telvora

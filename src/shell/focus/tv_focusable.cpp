/*
 * Implements the focusable item with its highlight overlay and the hold action on the select key.
 * Focus, theme, highlight mode and showHighlight changes all lead to updateHighlight, which
 * restyles and shows or hides the overlay. A select key press starts a timer and its release
 * decides between select and nothing, but only while something is connected to longPress;
 * otherwise the keys go to FocusActionWrapper.
 */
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

// The highlight over the item's content: an 8 % fill and the focus border.
class FocusHighlightItem : public QQuickItem {
public:
    explicit FocusHighlightItem(QQuickItem *parent) : QQuickItem(parent)
    {
        // Without this flag the scene graph does not call updatePaintNode. The high z keeps the
        // overlay above the item's other children.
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
        // The five rectangles are made once and reused on later paints; the root node owns them.
        if (!root) {
            root = new QSGNode;
            for (int i = 0; i < 5; ++i)
                root->appendChildNode(window()->createRectangleNode());
        }
        // The border is at most half the shorter side, so opposite edges cannot overlap: an item 4
        // px wide gets 2 px instead of 3.
        const qreal w = width(), h = height(), b = std::min({m_side.width, w / 2, h / 2});
        QColor fill = m_side.color;
        fill.setAlphaF(0.08f);
        // The fill comes first, then top, bottom, left and right, matching the child order of the
        // nodes. The sides leave out the corners so that no border pixel is drawn twice: at 100 ×
        // 40 with a 3 px border they start at y 3 and are 34 high.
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
    // Clears both marks while the pointer is still valid, as they are registered under this item's
    // address.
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
    // Each call passes both flags, so either setter has to hand over the other's current value as
    // well.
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
    // Colour and size are refreshed only when the highlight is to be shown, so a theme change
    // while it is hidden is picked up the next time it appears.
    if (shown) {
        App *app = App::instance();
        if (app && app->theme())
            m_highlight->setSide(focusBorderSide(*app->theme()));
        m_highlight->setSize(size());
    }
    m_highlight->setVisible(shown);
    // This signal notifies both showHighlight and highlightShown, and it is emitted even when the
    // visibility stays the same.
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
    // Whether a hold action exists is judged by the signal having a listener, so an item without
    // one does not wait for the release to select.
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
    // Repeats are swallowed here; otherwise each would restart the timer and a held key would
    // never reach 600 ms.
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
    // Released after 300 ms, the timer is cancelled and select is emitted. Held for 700 ms,
    // longPress has already run at 600 and the release emits nothing.
    m_longPressTimer.cancel();
    // A release whose press went elsewhere (the press opened this page) selects nothing.
    if (m_selectPressed && !m_longPressFired)
        emit select();
    // Both flags are reset so that the next release needs its own press.
    m_longPressFired = false;
    m_selectPressed = false;
}

} // namespace telvora

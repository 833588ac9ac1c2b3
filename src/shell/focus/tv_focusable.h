#pragma once
// The focusable items of every screen: FocusActionWrapper (tap, long press, secondary tap and
// the activation keys on one focusable item) and TvFocusable (a row, tile, chip or entry that
// draws the focus highlight, selects on a tap, a click or OK, and runs a second action when OK
// is held for 600 ms).

#include "base/scheduler.h"

#include <QColor>
#include <QPointF>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace telvora {

class Theme;

inline constexpr int kSelectHoldMs = 600;

// The border that marks focus: the on-surface colour, 3 px, solid, inside the box's edge.
struct BorderSide {
    QColor color;
    qreal width = 0;
    bool inside = true;
};
BorderSide focusBorderSide(const Theme &theme);

// Enter, keypad Enter and Select (a remote's OK).
bool isSelectKey(int key);

class FocusActionWrapper : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged)
    Q_PROPERTY(bool focused READ focused NOTIFY focusedChanged)
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
    // A click takes the focus too, so that the arrows go on in the list that was clicked.
    Q_PROPERTY(bool focusOnClick MEMBER m_focusOnClick NOTIFY focusOnClickChanged)

public:
    explicit FocusActionWrapper(QQuickItem *parent = nullptr);

    bool autofocus() const { return m_autofocus; }
    virtual void setAutofocus(bool autofocus);
    // This item is the primary focus.
    bool focused() const { return m_focused; }
    bool pressed() const { return m_pressed; }

Q_SIGNALS:
    void activate();
    void longPress();
    void secondaryTap();
    void focusChange(bool focused);
    void autofocusChanged();
    void focusedChanged();
    void pressedChanged();
    void focusOnClickChanged();

protected:
    virtual void activated() { emit activate(); }
    virtual void pointerLongPressed() { emit longPress(); }
    virtual void secondaryTapped() { emit secondaryTap(); }
    virtual void focusStateChanged() {}

    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    void updateFocused();
    void setPressed(bool pressed);

    bool m_autofocus = false;
    bool m_focused = false;
    bool m_pressed = false;
    bool m_pointerLongPressed = false;
    bool m_focusOnClick = false;
    QTimer m_pointerHold;
};

class FocusHighlightItem;

class TvFocusable : public FocusActionWrapper {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showHighlight READ showHighlight WRITE setShowHighlight NOTIFY highlightChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool highlightShown READ highlightShown NOTIFY highlightChanged)

public:
    explicit TvFocusable(QQuickItem *parent = nullptr);
    ~TvFocusable() override;

    bool showHighlight() const { return m_showHighlight; }
    void setShowHighlight(bool show);
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    void setAutofocus(bool autofocus) override;
    bool highlightShown() const;

Q_SIGNALS:
    void select();
    void highlightChanged();
    void selectedChanged();

protected:
    void activated() override { emit select(); }
    void pointerLongPressed() override { fireLongPress(); }
    // A secondary click runs the long-press action, without the haptic impact.
    void secondaryTapped() override { emit longPress(); }
    void focusStateChanged() override;

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    bool hasLongPress() const;
    void fireLongPress();
    void updateHighlight();

    bool m_showHighlight = true;
    bool m_selected = false;
    bool m_longPressFired = false;
    bool m_selectPressed = false;
    ScheduledTask m_longPressTimer;
    FocusHighlightItem *m_highlight = nullptr;
};

} // namespace telvora

#pragma once
// The focusable item of every screen: a row, tile, chip or entry that draws the focus highlight,
// selects on a tap, a click or OK, and runs a second action when OK is held for 600 ms. Its
// pointer and key handling is FocusActionWrapper's.

#include "base/scheduler.h"
#include "shell/focus/focus_action_wrapper.h"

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

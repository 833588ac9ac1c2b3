#pragma once
// Focus traversal at the frame: the arrow keys that no panel takes, and Tab/Backtab. Every move
// goes through requestFocusInPanels. A TvTraversalPolicy is a group: in its ordered form its
// parts (TvTraversalPolicy items with an order) are visited lower order first, then in reading
// order; the outermost group is the one that handles the keys.

#include "shell/focus/focus_geometry.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace telvora {

class TvTraversalPolicy : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ordered READ ordered WRITE setOrdered NOTIFY orderedChanged)
    Q_PROPERTY(double order READ order WRITE setOrder NOTIFY orderChanged)

public:
    explicit TvTraversalPolicy(QQuickItem *parent = nullptr);

    bool ordered() const { return m_ordered; }
    void setOrdered(bool ordered);
    double order() const { return m_order; }
    void setOrder(double order);

Q_SIGNALS:
    void orderedChanged();
    void orderChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    // Tab and Backtab of the window, before any item sees them (an item of Qt's Tab chain
    // would otherwise move the focus in tree order).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isOutermost() const;
    QPointer<QQuickWindow> m_window;
    bool m_ordered = false;
    double m_order = 0;
};

// The directional move from `from` among the focusable items of its page; true when it moved.
bool moveFocusInDirection(QQuickItem *from, FocusDirection direction);
// The next (or previous) item of the page in traversal order; true when it moved.
bool moveFocusNext(QQuickItem *from, bool forward = true);

// The page scope that shows the current route: the last shown and enabled one below `start`.
QQuickItem *currentPageScope(QQuickItem *start);

} // namespace telvora

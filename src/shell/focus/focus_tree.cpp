/*
 * Answers questions about the Qt Quick item tree for the focus code: which items are focus nodes,
 * where they lie in the scene, and which editor, page scope or scrollable encloses them. A
 * directional move starts in pickMoveAmong, which takes its items from focusCandidates; that
 * filters the depth-first list built by collect, and pickDirectionalMove then chooses by
 * rectangles alone. Nothing is cached, so every call reads the tree as it stands at that moment.
 */
#include "shell/focus/focus_tree.h"

#include <QQmlContext>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <algorithm>

namespace telvora {

bool isFocusNode(const QQuickItem *item)
{
    return item && item->activeFocusOnTab();
}

bool canTakeFocus(const QQuickItem *item)
{
    return isFocusNode(item) && item->window() && item->isVisible() && item->isEnabled();
}

bool isItemFocus(const QQuickItem *item)
{
    return item && !item->isFocusScope();
}

bool isAncestorOf(const QQuickItem *ancestor, const QQuickItem *item)
{
    if (!ancestor || !item)
        return false;
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

std::optional<QRectF> focusNodeRect(const QQuickItem *item)
{
    if (!item || !item->window())
        return std::nullopt;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // Written as a negated "less than" so that a NaN coordinate is rejected along with zero width
    // or height.
    if (!(rect.left() < rect.right() && rect.top() < rect.bottom()))
        return std::nullopt;
    return rect;
}

namespace {

bool isItemView(const QQuickItem *item)
{
    return item && item->inherits("QQuickItemView");
}

// A delegate's place in its view: its index (a required property or the context's), else its
// position.
qreal delegateOrder(const QQuickItem *child, bool horizontal)
{
    // A required property is found on the delegate itself; otherwise the index is looked up in its
    // QML context.
    QVariant index = child->property("index");
    if (!index.isValid()) {
        if (QQmlContext *context = qmlContext(child))
            index = context->contextProperty(QStringLiteral("index"));
    }
    bool ok = false;
    const int value = index.toInt(&ok);
    if (ok && index.isValid())
        return value;
    // Children without an index sort after those with one, by row and then column in a vertical
    // view. At x 10, y 80 the key is 1e9 + 8,000,010, so one further right in that row follows it
    // and the next row comes later still.
    return 1e9 + (horizontal ? child->x() * 1e5 + child->y() : child->y() * 1e5 + child->x());
}

std::vector<QQuickItem *> orderedChildren(const QQuickItem *item)
{
    std::vector<QQuickItem *> children;
    const QList<QQuickItem *> list = item->childItems();
    children.assign(list.begin(), list.end());
    // Delegates are pooled: the content item's child list is not in index order.
    const QQuickItem *view = item->parentItem();
    // Only the view's own content item is sorted; other parents keep their child order. A GridView
    // has no orientation property, which reads as 0 and so counts as vertical.
    if (isItemView(view) && view->property("contentItem").value<QQuickItem *>() == item) {
        const bool horizontal = view->property("orientation").toInt() == Qt::Horizontal;
        std::stable_sort(children.begin(), children.end(), [&](QQuickItem *a, QQuickItem *b) {
            return delegateOrder(a, horizontal) < delegateOrder(b, horizontal);
        });
    }
    return children;
}

void collect(const QQuickItem *item, std::vector<QQuickItem *> &out)
{
    // Parents are listed before their descendants, and a child that is not a focus node is still
    // searched for nodes below it. Skipping a hidden or disabled child prunes its whole subtree.
    for (QQuickItem *child : orderedChildren(item)) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (isFocusNode(child))
            out.push_back(child);
        collect(child, out);
    }
}

} // namespace

std::vector<QQuickItem *> traversalDescendants(const QQuickItem *root)
{
    std::vector<QQuickItem *> out;
    if (root)
        collect(root, out);
    return out;
}

std::vector<FocusCandidate> focusCandidates(const QQuickItem *root)
{
    std::vector<FocusCandidate> out;
    for (QQuickItem *item : traversalDescendants(root)) {
        if (!canTakeFocus(item))
            continue;
        if (const auto rect = focusNodeRect(item))
            out.push_back({item, *rect});
    }
    return out;
}

QQuickItem *pickMoveAmong(const QQuickItem *root, const QQuickItem *current, const QRectF &currentRect,
                          FocusDirection direction)
{
    std::vector<QQuickItem *> items;
    std::vector<QRectF> rects;
    for (const FocusCandidate &c : focusCandidates(root)) {
        // An ancestor that is a focus node itself surrounds the current item, so it is no
        // neighbour in any direction. Focus nodes below the current item stay in the running.
        if (c.item == current || isAncestorOf(c.item, current))
            continue;
        // Both lists grow together, because the index returned for a rectangle is used to look up
        // its item. A negative index means there is no match.
        items.push_back(c.item);
        rects.push_back(c.rect);
    }
    const int choice = pickDirectionalMove(currentRect, rects, direction);
    return choice < 0 ? nullptr : items[choice];
}

void moveWindowFilter(QObject *filter, QPointer<QQuickWindow> &current, QQuickWindow *next)
{
    // The QPointer is null once the old window has been destroyed, in which case there is nothing
    // left to detach from.
    if (current)
        current->removeEventFilter(filter);
    current = next;
    if (current)
        current->installEventFilter(filter);
}

QQuickItem *enclosingTextEditor(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->inherits("QQuickTextInput") || p->inherits("QQuickTextEdit"))
            return p;
    }
    return nullptr;
}

bool isSingleLineEditor(const QQuickItem *editor)
{
    return editor && editor->inherits("QQuickTextInput");
}

bool isEditableEditor(const QQuickItem *editor)
{
    return editor && !editor->property("readOnly").toBool();
}

bool isPageScope(const QQuickItem *item)
{
    // ListView and GridView are focus scopes that derive from Flickable, so this one test excludes
    // them.
    return item && item->isFocusScope() && !item->inherits("QQuickFlickable");
}

QQuickItem *enclosingPageScope(QQuickItem *item)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (isPageScope(p))
            return p;
    }
    return nullptr;
}

QQuickItem *enclosingFlickable(QQuickItem *item)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable"))
            return p;
    }
    return nullptr;
}

void unfocus(QQuickItem *item)
{
    if (item)
        item->setFocus(false);
}

} // namespace telvora

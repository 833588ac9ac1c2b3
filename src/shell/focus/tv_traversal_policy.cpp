#include "shell/focus/tv_traversal_policy.h"

#include "shell/focus/focus_panel.h"
#include "shell/focus/focus_tree.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>

namespace telvora {

namespace {

// The orders of the ordered groups around an item, outermost first.
std::vector<double> orderPath(const QQuickItem *item)
{
    std::vector<double> path;
    double partOrder = 0;
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        auto *group = qobject_cast<const TvTraversalPolicy *>(p);
        if (!group)
            continue;
        if (group->ordered())
            path.push_back(partOrder);
        partOrder = group->order();
    }
    std::reverse(path.begin(), path.end());
    return path;
}

QQuickItem *pageOf(QQuickItem *item)
{
    QQuickItem *scope = enclosingPageScope(item);
    return scope ? scope : (item->window() ? item->window()->contentItem() : nullptr);
}

} // namespace

TvTraversalPolicy::TvTraversalPolicy(QQuickItem *parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(false);
}

void TvTraversalPolicy::setOrdered(bool ordered)
{
    if (ordered == m_ordered)
        return;
    m_ordered = ordered;
    emit orderedChanged();
}

void TvTraversalPolicy::setOrder(double order)
{
    if (order == m_order)
        return;
    m_order = order;
    emit orderChanged();
}

void TvTraversalPolicy::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
    if (!isOutermost())
        return;
    QQuickWindow *w = window();
    if (!w)
        return;
    QQuickItem *current = w->activeFocusItem();
    const bool hasItem = current && isItemFocus(current);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        break;
    default:
        return;
    }
    if (!hasItem) {
        // Nothing focused: Right and Down land where Tab would, on the page's first item in
        // traversal order (in the home frame the content, so Right after choosing a
        // destination enters it); Left and Up on the page's top-left item (in the home frame
        // the navigation, entered at its current destination). A focused scope with nothing
        // focused inside (the route's page holder after a click) is that page; a search from the
        // window's root could end in a scope of some list's row.
        QQuickItem *page = current && isPageScope(current) ? current : currentPageScope(w->contentItem());
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down) {
            if (moveFocusNext(page, true))
                event->accept();
            return;
        }
        const std::vector<FocusCandidate> candidates = focusCandidates(page);
        std::vector<QRectF> rects;
        for (const FocusCandidate &c : candidates)
            rects.push_back(c.rect);
        if (const int index = topLeftIndex(rects); index >= 0) {
            event->accept();
            requestFocusInPanels(candidates[index].item);
        }
        return;
    }
    // The arrows that a text field leaves unused stay with it.
    if (enclosingTextEditor(current))
        return;
    if (moveFocusInDirection(current, *arrowDirection(event->key())))
        event->accept();
}

// Inner groups only give the order; the outermost one moves.
bool TvTraversalPolicy::isOutermost() const
{
    for (QQuickItem *p = parentItem(); p; p = p->parentItem()) {
        if (qobject_cast<TvTraversalPolicy *>(p))
            return false;
    }
    return true;
}

void TvTraversalPolicy::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        moveWindowFilter(this, m_window, value.window);
    QQuickItem::itemChange(change, value);
}

bool TvTraversalPolicy::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window || !isOutermost())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    QQuickItem *current = m_window->activeFocusItem();
    const bool hasItem = current && isItemFocus(current);
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    moveFocusNext(hasItem ? current : currentPageScope(m_window->contentItem()), forward);
    return true;
}

bool moveFocusInDirection(QQuickItem *from, FocusDirection direction)
{
    if (!from)
        return false;
    const auto fromRect = focusNodeRect(from);
    if (!fromRect)
        return false;
    QQuickItem *choice = pickMoveAmong(pageOf(from), from, *fromRect, direction);
    if (!choice)
        return false;
    requestFocusInPanels(choice);
    return true;
}

bool moveFocusNext(QQuickItem *from, bool forward)
{
    if (!from)
        return false;
    QQuickItem *page = isPageScope(from) ? from : pageOf(from);
    struct Entry {
        QQuickItem *item;
        std::vector<double> orders;
        QRectF rect;
    };
    std::vector<Entry> entries;
    for (const FocusCandidate &c : focusCandidates(page))
        entries.push_back({c.item, orderPath(c.item), c.rect});
    if (entries.empty())
        return false;
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.orders != b.orders)
            return a.orders < b.orders;
        if (std::abs(a.rect.top() - b.rect.top()) > 0.5)
            return a.rect.top() < b.rect.top();
        return a.rect.left() < b.rect.left();
    });
    const auto at = std::find_if(entries.begin(), entries.end(), [&](const Entry &e) { return e.item == from; });
    int next;
    if (at == entries.end())
        next = forward ? 0 : int(entries.size()) - 1;
    else
        next = (int(at - entries.begin()) + (forward ? 1 : -1) + int(entries.size())) % int(entries.size());
    if (entries[next].item == from)
        return false;
    requestFocusInPanels(entries[next].item);
    return true;
}

QQuickItem *currentPageScope(QQuickItem *start)
{
    if (!start)
        return nullptr;
    QQuickItem *found = nullptr;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (!child->isVisible() || !child->isEnabled())
                continue;
            if (isPageScope(child))
                found = child;
            walk(child);
        }
    };
    walk(start);
    return found ? found : start;
}

} // namespace telvora

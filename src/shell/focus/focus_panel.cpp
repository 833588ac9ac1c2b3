/*
 * Moves the focus with the arrow keys and remembers where each panel last held it. A key press
 * that reaches a panel first tries a move inside the focused item's group, then picks another item
 * and sends it through requestFocusInPanels. There the panels being entered may replace the target
 * with their own remembered or marked item, before the focus is set and the enclosing flickables
 * scroll. Panels and markers are found through static sets of raw pointers, so an entry has to go
 * before its item dies.
 */
#include "shell/focus/focus_panel.h"

#include "shell/focus/focus_tree.h"

#include <QEasingCurve>
#include <QHash>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <QSet>

namespace telvora {

namespace {

// Held as items, so any item can be looked up: casting one that is no panel would be undefined.
QSet<const QQuickItem *> &shownPanels()
{
    static QSet<const QQuickItem *> panels;
    return panels;
}

// Memories of keyed panels that were rebuilt.
QHash<QString, QPointer<QQuickItem>> &keyedMemory()
{
    static QHash<QString, QPointer<QQuickItem>> memory;
    return memory;
}

// Kept up to date by SelectedRowFocus::mark; restoreTarget looks here before it looks at the
// autofocus markers.
QSet<const QQuickItem *> &selectedMarkers()
{
    static QSet<const QQuickItem *> markers;
    return markers;
}

QSet<const QQuickItem *> &autofocusMarkers()
{
    static QSet<const QQuickItem *> markers;
    return markers;
}

// Climbs from the item to the root, so a marker counts whether it is the item itself or an
// ancestor of it.
bool markedIn(const QSet<const QQuickItem *> &set, const QQuickItem *item)
{
    if (set.isEmpty())
        return false;
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (set.contains(p))
            return true;
    }
    return false;
}

FocusPanel::Direction directionFlag(FocusDirection direction)
{
    switch (direction) {
    case FocusDirection::up:
        return FocusPanel::Up;
    case FocusDirection::down:
        return FocusPanel::Down;
    case FocusDirection::left:
        return FocusPanel::Left;
    case FocusDirection::right:
        break;
    }
    return FocusPanel::Right;
}

bool scrollsVertically(const QQuickItem *flickable)
{
    return flickable->property("contentHeight").toReal() > flickable->height() + 0.5;
}

bool scrollsHorizontally(const QQuickItem *flickable)
{
    return flickable->property("contentWidth").toReal() > flickable->width() + 0.5;
}

// Keeps one reveal animation per flickable, found by its object name among the direct children. No
// start value is set, so a new scroll begins where the property stands at that moment, even
// halfway through the old one.
void scrollTo(QQuickItem *flickable, const char *property, qreal to, int durationMs, const QEasingCurve &curve)
{
    static const char *const kName = "focusReveal";
    if (auto *running = flickable->findChild<QPropertyAnimation *>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) {
        running->stop();
        // DeleteWhenStopped only defers the deletion; deleting here makes sure the old animation
        // is not found by name again.
        delete running;
    }
    if (durationMs <= 0) {
        flickable->setProperty(property, to);
        return;
    }
    auto *animation = new QPropertyAnimation(flickable, property, flickable);
    animation->setObjectName(QLatin1String(kName));
    animation->setDuration(durationMs);
    animation->setEasingCurve(curve);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// A list under a header shows no half row at its top: a scroll to `target` that would cut the
// row there goes on to that row's end, while the row at `limit` (the one revealed) still starts
// inside the view.
qreal wholeRowAtStart(QQuickItem *flickable, qreal target, qreal limit)
{
    // When the flickable has no itemAt, the call fails, row stays null and the target is kept.
    // Example: rows are 100 high, the viewport is 470 and the row at 600 is revealed, so the
    // target is 230. That cuts the row from 200 to 300, and since 300 is not past the limit of
    // 600, the scroll goes on to 300.
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(flickable, "itemAt", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(qreal, 1.0),
                              Q_ARG(qreal, target));
    if (!row)
        return target;
    const qreal end = row->y() + row->height();
    if (row->y() < target - 0.5 && end <= limit + 0.5)
        return end;
    return target;
}

// Scrolls one flickable so that the item shows as the options say.
void revealIn(QQuickItem *flickable, QQuickItem *item, const RevealOptions &options, const QEasingCurve &curve)
{
    auto *content = flickable->property("contentItem").value<QQuickItem *>();
    if (!content || flickable->width() <= 0 || flickable->height() <= 0)
        return;
    // Content coordinates do not shift as the flickable scrolls, so they can be compared directly
    // with contentY or contentX.
    const QRectF r = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    const bool vertical = scrollsVertically(flickable);
    // Only one axis is scrolled: the vertical one wins when the content overflows both ways.
    if (!vertical && !scrollsHorizontally(flickable))
        return;
    const char *property = vertical ? "contentY" : "contentX";
    const qreal position = flickable->property(property).toReal();
    const qreal viewport = vertical ? flickable->height() : flickable->width();
    const qreal start = vertical ? r.top() : r.left();
    const qreal extent = vertical ? r.height() : r.width();
    const qreal origin = flickable->property(vertical ? "originY" : "originX").toReal();
    const qreal contentExtent = flickable->property(vertical ? "contentHeight" : "contentWidth").toReal();

    qreal target = position;
    switch (options.policy) {
    case RevealOptions::Policy::explicitAlignment:
        // Alignment shares out the space the item leaves free. An item 100 long at 1000 in a
        // viewport of 500 with alignment 0.5 gives 1000 - 400 * 0.5 = 800, which leaves 200 on
        // either side.
        target = start - (viewport - extent) * options.alignment;
        break;
    case RevealOptions::Policy::keepVisibleAtEnd:
        // Scrolls only when the item's end passes the view's end, and then just far enough to show
        // it.
        if (start + extent > position + viewport) {
            target = start + extent - viewport;
            if (vertical && flickable->property("wholeRowsAtStart").toBool())
                target = wholeRowAtStart(flickable, target, start);
        }
        break;
    case RevealOptions::Policy::keepVisibleAtStart:
        if (start < position)
            target = start;
        break;
    }
    // The origin need not be 0: with origin -50, content 1000 and viewport 400 the range is -50 to
    // 550. The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    target = std::clamp(target, origin, std::max(origin, origin + contentExtent - viewport));
    if (std::abs(target - position) > 0.01)
        scrollTo(flickable, property, target, options.durationMs, curve);
}

QEasingCurve standardEase()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

void defaultFocusRequest(QQuickItem *item, const RevealOptions &options)
{
    if (!item)
        return;
    item->forceActiveFocus(Qt::OtherFocusReason);
    const QEasingCurve curve = standardEase();
    // Goes outwards from the nearest flickable, so a list inside a scrolling page is scrolled and
    // then the page as well.
    for (QQuickItem *flickable = enclosingFlickable(item); flickable; flickable = enclosingFlickable(flickable))
        revealIn(flickable, item, options, curve);
}

// Walks up from the item through the panels around it, innermost first, and lets each panel being
// entered redirect the target. A later, outer panel's remembered item therefore overrides an inner
// panel's choice. Example: with the focus outside both, a request into an inner panel without a
// memory first picks its top-left item; if the outer panel remembers another item, that one gets
// the focus, otherwise the top-left item keeps it.
void requestFocusInPanels(QQuickItem *item, const RevealOptions &options)
{
    if (!item)
        return;
    QQuickItem *target = item;
    bool entered = false;
    QQuickItem *focus = item->window() ? item->window()->activeFocusItem() : nullptr;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!FocusPanel::isShownPanel(p))
            continue;
        auto *panel = static_cast<FocusPanel *>(p);
        // A panel that already holds the focus is not being entered, and neither are the panels
        // above it.
        if (focus && telvora::isAncestorOf(panel, focus))
            break;
        QQuickItem *choice = panel->restoreTarget();
        if (!choice) {
            // Only the innermost panel entered falls back to its top-left item; the outer ones
            // keep the choice made so far.
            if (!entered) {
                choice = panel->topLeftNode();
                if (!choice)
                    choice = target;
            } else {
                choice = target;
            }
        }
        target = choice;
        entered = true;
    }
    defaultFocusRequest(target, options);
    // The options were chosen for the item asked for. A redirected target may lie elsewhere, so it
    // is centred if it is still outside its nearest flickable.
    if (target != item)
        ensureFocusVisible(target);
}

void ensureFocusVisible(QQuickItem *item)
{
    if (!item || !item->window())
        return;
    QQuickItem *flickable = enclosingFlickable(item);
    if (!flickable || item->width() <= 0 || item->height() <= 0 || flickable->width() <= 0
        || flickable->height() <= 0)
        return;
    // Both rectangles are taken in scene coordinates to be comparable, and only the axis that
    // scrolls is checked.
    const QRectF itemRect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF box = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()));
    const Qt::Orientation axis = scrollsVertically(flickable) ? Qt::Vertical : Qt::Horizontal;
    if (insideOnAxis(itemRect, box, axis))
        return;
    RevealOptions centre;
    centre.alignment = 0.5;
    centre.durationMs = 200;
    revealIn(flickable, item, centre, easeOut());
}

// ---- FocusPanel

FocusPanel::FocusPanel(QQuickItem *parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(false);
}

// Leaving first takes the pointer out of shownPanels, whose entries are cast to FocusPanel. The
// memory is kept as a QPointer, which reads as null once the remembered item is destroyed.
FocusPanel::~FocusPanel()
{
    leave();
    if (!m_key.isEmpty())
        keyedMemory().insert(m_key, m_remembered);
}

void FocusPanel::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    // The stored memory is taken over only when the panel has none of its own yet.
    if (!m_key.isEmpty() && !m_remembered) {
        if (auto it = keyedMemory().find(m_key); it != keyedMemory().end())
            setRemembered(it->data());
    }
    emit keyChanged();
}

void FocusPanel::setAllowedDirections(Directions directions)
{
    if (directions == m_allowed)
        return;
    m_allowed = directions;
    emit allowedDirectionsChanged();
}

bool FocusPanel::isShownPanel(const QQuickItem *item)
{
    return item && shownPanels().contains(item);
}

// The search starts at the parent, so for a panel it gives the panel around it, not the panel
// itself. The cast holds because only FocusPanel::enter adds to the set.
FocusPanel *FocusPanel::panelOf(const QQuickItem *item)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (isShownPanel(p))
            return static_cast<FocusPanel *>(p);
    }
    return nullptr;
}

void FocusPanel::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        // Leaving comes first even on a move from one window to another, so that the old window's
        // connection is dropped before a new one is made.
        leave();
        if (value.window)
            enter();
    }
    QQuickItem::itemChange(change, value);
}

void FocusPanel::enter()
{
    m_window = window();
    if (!m_window)
        return;
    shownPanels().insert(this);
    m_focusConnection = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &FocusPanel::rememberFocus);
}

void FocusPanel::leave()
{
    shownPanels().remove(this);
    disconnect(m_focusConnection);
    m_window = nullptr;
}

void FocusPanel::rememberFocus()
{
    QQuickItem *focus = m_window ? m_window->activeFocusItem() : nullptr;
    // Only focusable items: a list that holds the focus for a moment is no place to come back to.
    if (focus && focus != this && isFocusNode(focus) && telvora::isAncestorOf(this, focus))
        setRemembered(focus);
}

void FocusPanel::setRemembered(QQuickItem *item)
{
    if (item == m_remembered)
        return;
    m_remembered = item;
    emit rememberedItemChanged();
}

// Tries the remembered item, then items marked selected, then items marked for autofocus; null
// leaves the choice to the caller. The remembered item is checked again because it may have become
// unusable or moved out of the panel since.
QQuickItem *FocusPanel::restoreTarget() const
{
    if (m_remembered && canTakeFocus(m_remembered) && telvora::isAncestorOf(this, m_remembered))
        return m_remembered;
    const std::vector<QQuickItem *> nodes = traversalDescendants(this);
    // The marker sets form the outer loop, so a selected item late in the order still beats an
    // autofocus item before it.
    for (const auto *set : {&selectedMarkers(), &autofocusMarkers()}) {
        for (QQuickItem *node : nodes) {
            if (canTakeFocus(node) && markedIn(*set, node))
                return node;
        }
    }
    return nullptr;
}

QQuickItem *FocusPanel::topLeftNode() const
{
    const std::vector<FocusCandidate> candidates = focusCandidates(this);
    std::vector<QRectF> rects;
    for (const FocusCandidate &c : candidates)
        rects.push_back(c.rect);
    // No candidate is skipped while the rectangles are copied, so the index fits both vectors; -1
    // means there are none.
    const int index = topLeftIndex(rects);
    return index < 0 ? nullptr : candidates[index].item;
}

// Handles left and right within an item that takes the focus and also contains items that do.
// Right goes from the outer item to its left-most inner one; left goes to the next inner item on
// the left, or back to the outer item. False means no move was made, and the caller goes on with
// the ordinary one.
bool FocusPanel::innerMove(QQuickItem *current, FocusDirection direction)
{
    const auto currentRect = focusNodeRect(current);
    if (direction == FocusDirection::right) {
        if (!canTakeFocus(current))
            return false;
        const std::vector<FocusCandidate> inner = focusCandidates(current);
        if (inner.empty())
            return false;
        const FocusCandidate *best = &inner.front();
        for (const FocusCandidate &c : inner) {
            if (c.rect.left() < best->rect.left())
                best = &c;
        }
        defaultFocusRequest(best->item);
        return true;
    }
    if (direction != FocusDirection::left || !currentRect)
        return false;
    QQuickItem *group = nullptr;
    // The group is the nearest ancestor below this panel that can take the focus itself; focus
    // scopes are passed over.
    for (QQuickItem *p = current->parentItem(); p && p != this; p = p->parentItem()) {
        if (canTakeFocus(p) && focusNodeRect(p) && !p->isFocusScope()) {
            group = p;
            break;
        }
    }
    if (!group)
        return false;
    const qreal centre = currentRect->center().x();
    const FocusCandidate *nearest = nullptr;
    const std::vector<FocusCandidate> inner = focusCandidates(group);
    for (const FocusCandidate &c : inner) {
        // Of the centres to the left, the greatest wins. With inner items centred at 700, 760 and
        // 820, left from 820 goes to 760, and left from 700 finds none and goes to the group.
        if (c.item == current || c.rect.center().x() >= centre)
            continue;
        if (!nearest || c.rect.center().x() > nearest->rect.center().x())
            nearest = &c;
    }
    defaultFocusRequest(nearest ? nearest->item : group);
    return true;
}

void FocusPanel::keyPressEvent(QKeyEvent *event)
{
    // Ignored from the start, so each early return below lets the key travel on to the parent
    // items.
    event->ignore();
    const auto direction = arrowDirection(event->key());
    if (!direction || !m_window)
        return;
    QQuickItem *current = m_window->activeFocusItem();
    if (!current || current == this)
        return;
    // Tried before the allowed directions are checked, so moves inside a group work even where the
    // panel does not allow that direction.
    if (innerMove(current, *direction)) {
        event->accept();
        return;
    }
    if (!(m_allowed & directionFlag(*direction)))
        return;
    // An editable multi-line editor keeps the panel from moving on any arrow, a single-line one
    // only on left and right.
    if (QQuickItem *editor = enclosingTextEditor(current); editor && isEditableEditor(editor)) {
        if (!isVertical(*direction) || !isSingleLineEditor(editor))
            return;
    }
    // From here the key counts as handled even when no item is found, so an outer panel does not
    // act on it.
    event->accept();
    const auto currentRect = focusNodeRect(current);
    if (!currentRect)
        return;
    QQuickItem *choice = pickMoveAmong(this, current, *currentRect, *direction);
    if (!choice)
        return;
    RevealOptions options;
    // Moving down or right brings the item in at the view's far end, moving up or left at its
    // start, so the view scrolls no further than needed.
    options.policy = (*direction == FocusDirection::down || *direction == FocusDirection::right)
        ? RevealOptions::Policy::keepVisibleAtEnd
        : RevealOptions::Policy::keepVisibleAtStart;
    requestFocusInPanels(choice, options);
}

// ---- SelectedRowFocus

SelectedRowFocus::SelectedRowFocus(QQuickItem *parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(false);
}

SelectedRowFocus::~SelectedRowFocus()
{
    // Takes the address out of both sets, since a later item created at the same address would
    // otherwise count as marked.
    mark(this, false, false);
}

void SelectedRowFocus::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    mark(this, m_selected, m_autofocus);
    emit selectedChanged();
}

void SelectedRowFocus::setAutofocus(bool autofocus)
{
    if (autofocus == m_autofocus)
        return;
    m_autofocus = autofocus;
    mark(this, m_selected, m_autofocus);
    emit autofocusChanged();
}

// Sets both memberships from the flags given, so callers pass the two current values even when
// only one has changed.
void SelectedRowFocus::mark(const QQuickItem *marker, bool selected, bool autofocus)
{
    if (selected)
        selectedMarkers().insert(marker);
    else
        selectedMarkers().remove(marker);
    if (autofocus)
        autofocusMarkers().insert(marker);
    else
        autofocusMarkers().remove(marker);
}

bool SelectedRowFocus::markedSelected(const QQuickItem *item)
{
    return markedIn(selectedMarkers(), item);
}

bool SelectedRowFocus::markedAutofocus(const QQuickItem *item)
{
    return markedIn(autofocusMarkers(), item);
}

} // namespace telvora

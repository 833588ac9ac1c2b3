/*
 * Turns taps, keys and drags into whole orders for the source. Key moves and moves to the top
 * reorder a copy of the displayed names and save it; the rows follow when the source signals a
 * change. A drag instead moves the rows directly and saves at the drop. A grab also remembers what
 * a cancel must restore.
 */
#include "library/category_order_screen_state.h"

#include "shell/ui/tap_tracker.h"

namespace telvora {

CategoryOrderScreenState::CategoryOrderScreenState(QObject *parent)
    : QObject(parent), pointerCheck([] { return recentPointerDown(); }), m_rows(new CategoryOrderRows(this))
{
}

void CategoryOrderScreenState::setSource(CategoryOrderSource *source)
{
    if (source == m_source)
        return;
    QObject::disconnect(m_changes);
    m_source = source;
    if (source)
        m_changes = connect(source, &CategoryOrderSource::changed, this, &CategoryOrderScreenState::followSource);
    followSource();
    emit sourceChanged();
}

void CategoryOrderScreenState::followSource()
{
    // A refresh now would undo the rows already dragged; drop() catches up with any change held
    // back here.
    if (m_dragging)
        return;
    m_rows->setNames(m_source ? m_source->orderedCategories() : QStringList());
}

QStringList CategoryOrderScreenState::displayedOrder() const
{
    return m_rows->names();
}

void CategoryOrderScreenState::setGrabbed(std::optional<QString> category)
{
    if (category == m_grabbed)
        return;
    m_grabbed = std::move(category);
    m_rows->setGrabbed(m_grabbed.value_or(QString()));
    emit grabbedChanged();
}

void CategoryOrderScreenState::saveOrder(const QStringList &order)
{
    if (m_source)
        m_source->saveCategoryOrder(order);
}

bool CategoryOrderScreenState::moveBy(const QString &category, int delta)
{
    QStringList order = displayedOrder();
    const qsizetype i = order.indexOf(category);
    if (i < 0)
        return false;
    const qsizetype j = i + delta;
    if (j < 0 || j >= order.size())
        return false;
    order.move(i, j);
    saveOrder(order);
    emit movedByKeys(category, delta);
    return true;
}

QString CategoryOrderScreenState::moveToTop(const QString &category)
{
    QStringList order = displayedOrder();
    const qsizetype i = order.indexOf(category);
    // Covers both an absent category (-1) and one already at the top (0).
    if (i <= 0)
        return QString();
    // Read before the move: in A B C, moving B up returns C.
    const QString follower = i + 1 < order.size() ? order[i + 1] : QString();
    order.move(i, 0);
    saveOrder(order);
    return follower;
}

void CategoryOrderScreenState::cancelGrab()
{
    setGrabbed(std::nullopt);
    const std::optional<QStringList> kept = std::exchange(m_orderAtGrab, std::nullopt);
    // No remembered order means the automatic one applied at grab time, and saving an empty list
    // brings it back.
    saveOrder(kept.value_or(QStringList()));
}

void CategoryOrderScreenState::reset()
{
    setGrabbed(std::nullopt);
    m_orderAtGrab.reset();
    saveOrder({});
}

void CategoryOrderScreenState::activate(const QString &category)
{
    if (m_grabbed == category) {
        // The moves were saved as they happened.
        setGrabbed(std::nullopt);
        m_orderAtGrab.reset();
        return;
    }
    if (pointerCheck && pointerCheck()) {
        moveToTop(category);
        return;
    }
    if (!displayedOrder().contains(category))
        return;
    // Taken before any move. Without a stored order nothing is kept, so a cancel does not pin the
    // automatic order as the user's own.
    m_orderAtGrab = m_source && m_source->hasStoredOrder() ? std::optional<QStringList>(displayedOrder()) : std::nullopt;
    setGrabbed(category);
}

bool CategoryOrderScreenState::handleKey(const QString &category, int key, int modifiers)
{
    const bool up = key == Qt::Key_Up;
    const bool down = key == Qt::Key_Down;
    // Also taken when no row is grabbed, since an empty optional differs from every name.
    if (m_grabbed != category) {
        if ((up || down) && (modifiers & Qt::ShiftModifier)) {
            moveBy(category, up ? -1 : 1);
            return true;
        }
        return false;
    }
    if (up || down) {
        // At either end of the list moveBy does nothing, yet the key still counts as handled.
        moveBy(category, up ? -1 : 1);
        return true;
    }
    if (key == Qt::Key_Escape) {
        cancelGrab();
        return true;
    }
    return false;
}

bool CategoryOrderScreenState::back()
{
    // cancelGrab saves an empty order when none was remembered, so it must not run without a grab.
    if (!m_grabbed)
        return false;
    cancelGrab();
    return true;
}

void CategoryOrderScreenState::dragMove(int from, int to)
{
    m_dragging = true;
    m_rows->moveName(from, to);
}

void CategoryOrderScreenState::drop()
{
    if (!m_dragging)
        return;
    // Cleared before saving, so that followSource works again, both for a signal sent during the
    // save and for the call below.
    m_dragging = false;
    const QStringList order = displayedOrder();
    saveOrder(order);
    followSource();
}

} // namespace telvora

#include "shell/focus/focus_keeper.h"

#include "base/platform_services.h"
#include "shell/focus/back_button_marker.h"
#include "shell/focus/focus_panel.h"
#include "shell/focus/focus_tree.h"
#include "shell/focus/tv_traversal_policy.h"
#include "shell/ui/tap_tracker.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace telvora {

void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> callback)
{
    if (!window)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, context,
        [connection, callback = std::move(callback)] {
            QObject::disconnect(*connection);
            callback();
        },
        Qt::QueuedConnection);
    window->update();
}

void dropTextFocus(QQuickWindow *window)
{
    if (!window)
        window = qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow());
    if (!window)
        return;
    QQuickItem *focus = window->activeFocusItem();
    if (focus && enclosingTextEditor(focus))
        unfocus(focus);
}

// ---- FocusKeeper

FocusKeeper::FocusKeeper(QQuickItem *parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(false);
    TapTracker::registerGlobal();
}

FocusKeeper::~FocusKeeper()
{
    detach();
}

void FocusKeeper::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        detach();
        attach(value.window);
    }
    QQuickItem::itemChange(change, value);
}

void FocusKeeper::attach(QQuickWindow *window)
{
    m_window = window;
    if (window)
        m_focusConnection = connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::onFocusChange);
}

void FocusKeeper::detach()
{
    watchFocused(nullptr);
    disconnect(m_focusConnection);
    m_window = nullptr;
    stopGuard();
}

void FocusKeeper::onFocusChange()
{
    if (!m_window)
        return;
    QQuickItem *previous = m_lastItem;
    QQuickItem *current = m_window->activeFocusItem();
    const bool itemFocus = current && isItemFocus(current);
    if (itemFocus)
        m_lastItem = current;
    watchFocused(itemFocus ? current : nullptr);

    // The focus fell into a text field because the item that had it became unusable: a user's
    // own tap or click into the field is not that.
    if (itemFocus && previous && previous != current && !canTakeFocus(previous) && previous->window()
        && !enclosingTextEditor(previous) && enclosingTextEditor(current) && !recentPointerDown()) {
        startTextFieldGuard(previous, current);
        return;
    }
    if (!deviceFlags().isTvDevice)
        return;
    if (!itemFocus) {
        scheduleRescue();
        return;
    }
    if (QQuickItem *scope = enclosingPageScope(current)) {
        if (const auto rect = focusNodeRect(current))
            rememberRect(scope, *rect);
    }
}

// Qt Quick leaves the active focus on an item that is hidden: the focus is lost then, and goes
// back to the item's scope.
void FocusKeeper::watchFocused(QQuickItem *item)
{
    if (item == m_watched)
        return;
    for (const auto &connection : m_watchConnections)
        disconnect(connection);
    m_watchConnections.clear();
    m_watched = item;
    if (!item)
        return;
    // Effective visibility: the item hears its ancestors being hidden too.
    m_watchConnections.push_back(connect(item, &QQuickItem::visibleChanged, this, &FocusKeeper::checkFocusedUsable));
    // A scope given the focus back hands it to the item it remembers, even one hidden while
    // the scope was covered. Checked once the change that gave it has settled: a page being
    // uncovered is shown just after its focus comes back.
    QMetaObject::invokeMethod(this, &FocusKeeper::checkFocusedUsable, Qt::QueuedConnection);
}

void FocusKeeper::checkFocusedUsable()
{
    if (m_watched && m_window && m_window->activeFocusItem() == m_watched && !m_watched->isVisible())
        unfocus(m_watched);
}

void FocusKeeper::rememberRect(QQuickItem *scope, const QRectF &rect)
{
    if (!m_lastRectByScope.contains(scope))
        connect(scope, &QObject::destroyed, this, [this, scope] { m_lastRectByScope.remove(scope); });
    m_lastRectByScope.insert(scope, rect);
}

void FocusKeeper::startTextFieldGuard(QQuickItem *previous, QQuickItem *field)
{
    m_guarded = previous;
    m_lastItem = previous;
    unfocus(field);
    m_guardTimer.cancel();
    m_guardTicks = 0;
    QPointer<FocusKeeper> self(this);
    m_guardTimer = appScheduler().schedule(std::chrono::milliseconds(kGuardTickMs), [self] {
        if (self)
            self->guardTick();
    });
    emit guardRunningChanged();
}

void FocusKeeper::guardTick()
{
    QQuickItem *focus = m_window ? m_window->activeFocusItem() : nullptr;
    const bool noItemFocus = !focus || !isItemFocus(focus);
    if (m_window && m_guarded && noItemFocus && m_guarded->window()) {
        ++m_guardTicks;
        if (m_guardTicks <= kGuardMaxTicks) {
            if (canTakeFocus(m_guarded)) {
                QPointer<QQuickItem> node = m_guarded;
                stopGuard();
                node->forceActiveFocus(Qt::OtherFocusReason);
                return;
            }
            QPointer<FocusKeeper> self(this);
            m_guardTimer = appScheduler().schedule(std::chrono::milliseconds(kGuardTickMs), [self] {
                if (self)
                    self->guardTick();
            });
            return;
        }
    }
    const bool nodeGone = !m_guarded || !m_guarded->window();
    stopGuard();
    if (deviceFlags().isTvDevice && m_window && nodeGone && noItemFocus)
        scheduleRescue();
}

void FocusKeeper::stopGuard()
{
    m_guardTimer.cancel();
    const bool was = m_guarded != nullptr;
    m_guarded = nullptr;
    if (was)
        emit guardRunningChanged();
}

void FocusKeeper::scheduleRescue()
{
    if (m_rescueScheduled || !m_window)
        return;
    m_rescueScheduled = true;
    // Two frames later, once the screen has settled after the loss.
    QPointer<FocusKeeper> self(this);
    afterNextFrame(m_window, this, [self] {
        if (!self || !self->m_window) {
            if (self)
                self->m_rescueScheduled = false;
            return;
        }
        afterNextFrame(self->m_window, self, [self] {
            if (!self)
                return;
            self->m_rescueScheduled = false;
            if (self->m_window)
                self->rescueFocus();
        });
    });
}

void FocusKeeper::rescueFocus()
{
    QQuickItem *focus = m_window->activeFocusItem();
    if (m_guarded || (focus && isItemFocus(focus)) || recentPointerDown())
        return;
    // A scope that was hidden with its item (a closed dialog) leaves the choice to the window.
    QQuickItem *start = focus && focus->isVisible() ? focus : m_window->contentItem();
    QQuickItem *scope = currentPageScope(start);
    std::optional<QRectF> remembered;
    if (auto it = m_lastRectByScope.constFind(scope); it != m_lastRectByScope.constEnd())
        remembered = *it;
    std::vector<QQuickItem *> items;
    std::vector<QRectF> rects;
    for (const FocusCandidate &c : focusCandidates(scope)) {
        if (c.item->isFocusScope() || (!remembered && BackButtonMarker::inside(c.item)))
            continue;
        items.push_back(c.item);
        rects.push_back(c.rect);
    }
    const int index = rescueIndex(rects, remembered);
    if (index >= 0)
        defaultFocusRequest(items[index]);
}

} // namespace telvora

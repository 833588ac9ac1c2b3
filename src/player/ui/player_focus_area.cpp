#include "player/ui/player_focus_area.h"

#include "player/ui/fullscreen_host.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QTimer>

namespace telvora {

PlayerFocusArea::PlayerFocusArea(QQuickItem *parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(true);
    setFlag(ItemIsFocusScope, false);
}

PlayerFocusArea::~PlayerFocusArea()
{
    if (m_controls)
        m_controls->releaseFocusMover(this);
    watchWindow(nullptr);
}

void PlayerFocusArea::setControls(PlayerControls *controls)
{
    if (controls == m_controls)
        return;
    for (const auto &c : std::as_const(m_controlsConnections))
        disconnect(c);
    m_controlsConnections.clear();
    if (m_controls)
        m_controls->releaseFocusMover(this);
    m_controls = controls;
    if (controls) {
        claimFocusMover();
        m_controlsConnections = {
            connect(controls, &PlayerControls::focusPlayerRequested, this, &PlayerFocusArea::focusSelfLater),
            connect(controls, &PlayerControls::focusPlayButtonRequested, this, &PlayerFocusArea::focusPlayButton),
            connect(controls, &PlayerControls::fullscreenEntered, this, &PlayerFocusArea::enterLayer),
            connect(controls, &PlayerControls::fullscreenLeft, this, &PlayerFocusArea::leaveLayer),
        };
    }
    emit controlsChanged();
}

void PlayerFocusArea::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        watchWindow(value.window);
    QQuickItem::itemChange(change, value);
}

void PlayerFocusArea::watchWindow(QQuickWindow *window)
{
    // Moving into the full-screen layer keeps the same window.
    if (window == m_window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_focusConnection);
    }
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        m_focusConnection = connect(window, &QQuickWindow::activeFocusItemChanged, this, &PlayerFocusArea::updatePrimary);
    }
    updatePrimary();
}

void PlayerFocusArea::updatePrimary()
{
    QQuickItem *focus = m_window ? m_window->activeFocusItem() : nullptr;
    // Hidden controls cannot keep the focus: when the focused one is disabled the focus falls
    // to a scope around the player, and the player takes it back.
    const bool onControl = focus && focus != this && contains(focus);
    if (m_focusWasOnControl && !onControl && m_controls && !m_controls->controlsOnScreen()) {
        bool fellOutward = !focus;
        for (QQuickItem *p = parentItem(); p && !fellOutward; p = p->parentItem())
            fellOutward = p == focus;
        if (fellOutward)
            focusSelfLater();
    }
    m_focusWasOnControl = onControl;
    const bool primary = focus == this;
    // Two surfaces can show one player (the bridge's full-screen page over the embedded one):
    // the one holding the focus moves it.
    if (primary || onControl)
        claimFocusMover();
    if (primary != m_primary) {
        m_primary = primary;
        emit primaryFocusChanged();
    }
}

bool PlayerFocusArea::contains(QQuickItem *item) const
{
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p == this)
            return true;
    return false;
}

namespace {
bool isTextEntry(QQuickItem *item)
{
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}
} // namespace

bool PlayerFocusArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress || !m_controls)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    QQuickItem *focus = m_window->activeFocusItem();
    const bool inside = isVisible() && contains(focus);
    // The double activation: two activation keys close together anywhere outside the player.
    if (!key->isAutoRepeat() && isPlayerActivateKey(key->key()) && !inside && m_routeCurrent
        && m_window->width() >= kCompactWidth && !isTextEntry(focus) && m_controls->controller())
        m_controls->noteActivation(m_controls->controller()->nowMicros());
    // A control may take the key itself (Enter on a button): what the player does before
    // passing a key on to its control runs now.
    if (inside && focus != this)
        m_controls->keyBeforeControl(key->key(), int(key->modifiers()), key->isAutoRepeat());
    // In full screen Escape belongs to the player before any page's handler sees it.
    if (inside && key->key() == Qt::Key_Escape && m_controls->fullscreen()
        && m_controls->handleKey(key->key(), int(key->modifiers()), key->isAutoRepeat(), focus != this)) {
        key->accept();
        return true;
    }
    return false;
}

void PlayerFocusArea::keyPressEvent(QKeyEvent *event)
{
    // What the focused control left reaches the node.
    QQuickItem *focus = m_window ? m_window->activeFocusItem() : nullptr;
    if (m_controls && m_controls->handleKey(event->key(), int(event->modifiers()), event->isAutoRepeat(), focus != this))
        event->accept();
    else
        event->ignore();
}

bool PlayerFocusArea::moveFocusHorizontally(bool toRight)
{
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    if (!focused || !contains(focused))
        return false;
    QList<QQuickItem *> nodes;
    QList<FocusCandidate> rects;
    const auto toCandidate = [](QQuickItem *item) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return FocusCandidate{r.x(), r.y(), r.width(), r.height()};
    };
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (!child->isVisible() || !child->isEnabled())
                continue;
            if (child != focused && child->activeFocusOnTab()) {
                nodes << child;
                rects << toCandidate(child);
            }
            walk(child);
        }
    };
    walk(this);
    const int best = nearestHorizontalCandidate(toCandidate(focused), rects, toRight);
    if (best < 0)
        return false;
    nodes[best]->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

void PlayerFocusArea::focusPlayButton()
{
    QTimer::singleShot(0, this, [this] { tryFocusPlayButton(3); });
}

void PlayerFocusArea::tryFocusPlayButton(int attemptsLeft)
{
    if (attemptsLeft <= 0)
        return;
    QQuickItem *button = m_playButton;
    if (button && button->window() && button->isVisible() && button->isEnabled()) {
        button->forceActiveFocus(Qt::TabFocusReason);
        return;
    }
    QTimer::singleShot(16, this, [this, attemptsLeft] { tryFocusPlayButton(attemptsLeft - 1); });
}

void PlayerFocusArea::claimFocusMover()
{
    if (m_controls && m_controls->focusMoverOwner() != this)
        m_controls->setFocusMover(this, [this](bool toRight) { return moveFocusHorizontally(toRight); });
}

void PlayerFocusArea::focusSelfLater()
{
    // A surface on a covered page leaves the focus to the one shown.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            forceActiveFocus(Qt::OtherFocusReason);
    });
}

void PlayerFocusArea::enterLayer()
{
    if (FullscreenHost *host = FullscreenHost::forWindow(m_window))
        host->enter(m_fullscreenItem ? m_fullscreenItem.data() : this);
    // The node takes the focus by itself in full screen.
    forceActiveFocus(Qt::OtherFocusReason);
}

void PlayerFocusArea::leaveLayer()
{
    if (FullscreenHost *host = FullscreenHost::forWindow(m_window))
        host->leave(m_fullscreenItem ? m_fullscreenItem.data() : this);
    forceActiveFocus(Qt::OtherFocusReason);
}

} // namespace telvora

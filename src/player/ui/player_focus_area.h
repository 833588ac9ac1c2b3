#pragma once
// The player's own focus node ("player"): it sees every key pressed while the focus is on it
// or on a control inside it, before that control, and runs the player's key table; it moves
// the focus between the controls sideways, gives the play button the focus on request, watches
// the window's activation keys for the double activation, and moves the player into the
// window's full-screen layer and back.

#include "player/player_controls.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace telvora {

class PlayerFocusArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::PlayerControls *controls READ controls WRITE setControls NOTIFY controlsChanged)
    // The "player play" node.
    Q_PROPERTY(QQuickItem *playButton MEMBER m_playButton NOTIFY controlsChanged)
    // What moves into the full-screen layer (the player's picture and overlay).
    Q_PROPERTY(QQuickItem *fullscreenItem MEMBER m_fullscreenItem NOTIFY controlsChanged)
    // The player's page is the navigator's current route.
    Q_PROPERTY(bool routeCurrent MEMBER m_routeCurrent NOTIFY controlsChanged)
    // The player's own node has the focus itself (not a control inside).
    Q_PROPERTY(bool primaryFocus READ primaryFocus NOTIFY primaryFocusChanged)

public:
    static constexpr double kCompactWidth = 600;

    explicit PlayerFocusArea(QQuickItem *parent = nullptr);
    ~PlayerFocusArea() override;

    PlayerControls *controls() const { return m_controls; }
    void setControls(PlayerControls *controls);
    bool primaryFocus() const { return m_primary; }

    // Moves the focus to the nearest control left or right of the focused one; true when moved.
    Q_INVOKABLE bool moveFocusHorizontally(bool toRight);
    // The play button takes the focus after the next frame (three tries in all).
    Q_INVOKABLE void focusPlayButton();
    // The node takes the focus back after the next frame.
    Q_INVOKABLE void focusSelfLater();

Q_SIGNALS:
    void controlsChanged();
    void primaryFocusChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    bool contains(QQuickItem *item) const;
    void watchWindow(QQuickWindow *window);
    void updatePrimary();
    void tryFocusPlayButton(int attemptsLeft);
    void claimFocusMover();
    void enterLayer();
    void leaveLayer();

    QPointer<PlayerControls> m_controls;
    QPointer<QQuickItem> m_playButton;
    QPointer<QQuickItem> m_fullscreenItem;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConnection;
    QList<QMetaObject::Connection> m_controlsConnections;
    bool m_routeCurrent = true;
    bool m_primary = false;
    bool m_focusWasOnControl = false;
};

} // namespace telvora

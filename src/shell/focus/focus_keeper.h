#pragma once
// The focus never falls into a text field because its item became unusable, and on television
// devices lost focus is given back; the frame puts it around the navigator, beside
// TextFieldRemoteKeys and TapOutsideUnfocus. Also dropTextFocus for screens that navigate away.

#include "base/scheduler.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace telvora {

inline constexpr int kGuardTickMs = 150;
inline constexpr int kGuardMaxTicks = 800;

class FocusKeeper : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool guardRunning READ guardRunning NOTIFY guardRunningChanged)

public:
    explicit FocusKeeper(QQuickItem *parent = nullptr);
    ~FocusKeeper() override;

    bool guardRunning() const { return m_guarded != nullptr; }
    bool rescueScheduled() const { return m_rescueScheduled; }

Q_SIGNALS:
    void guardRunningChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void attach(QQuickWindow *window);
    void detach();
    void onFocusChange();
    void startTextFieldGuard(QQuickItem *previous, QQuickItem *field);
    void guardTick();
    void stopGuard();
    void scheduleRescue();
    void rescueFocus();
    void rememberRect(QQuickItem *scope, const QRectF &rect);
    void watchFocused(QQuickItem *item);
    void checkFocusedUsable();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConnection;
    // The last item (not a scope) that had the focus: a scope holds it for a moment when the
    // item becomes unusable, before anything else takes it.
    QPointer<QQuickItem> m_lastItem;
    QPointer<QQuickItem> m_guarded;
    QPointer<QQuickItem> m_watched;
    std::vector<QMetaObject::Connection> m_watchConnections;
    ScheduledTask m_guardTimer;
    int m_guardTicks = 0;
    bool m_rescueScheduled = false;
    QHash<const QQuickItem *, QRectF> m_lastRectByScope;
};

// A focused text field of the window loses the focus (the focus window when none is given).
void dropTextFocus(QQuickWindow *window = nullptr);

// Runs `callback` after the window's next frame (and asks for one), while `context` lives.
void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> callback);

} // namespace telvora

#pragma once
// A page's keyboard handler in QML: it sees every key event of the window before the focused
// item, through the window's KeyboardHandlers, while the page is shown.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;
class QQuickWindow;

namespace telvora {

// What a QML handler sees of a key event; it sets `accepted` to take the key.
class WindowKeyEvent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given to key handlers")
    Q_PROPERTY(int key READ key CONSTANT)
    Q_PROPERTY(int modifiers READ modifiers CONSTANT)
    // A key-down, not a repeat.
    Q_PROPERTY(bool isDown READ isDown CONSTANT)
    Q_PROPERTY(bool isRepeat READ isRepeat CONSTANT)
    Q_PROPERTY(bool isUp READ isUp CONSTANT)
    Q_PROPERTY(bool accepted READ accepted WRITE setAccepted)

public:
    explicit WindowKeyEvent(const QKeyEvent &event);

    int key() const { return m_key; }
    int modifiers() const { return m_modifiers; }
    bool isDown() const { return m_down && !m_repeat; }
    bool isRepeat() const { return m_repeat; }
    bool isUp() const { return !m_down; }
    bool accepted() const { return m_accepted; }
    void setAccepted(bool accepted) { m_accepted = accepted; }

private:
    int m_key;
    int m_modifiers;
    bool m_down;
    bool m_repeat;
    bool m_accepted = false;
};

// A page's handler: registered while the item is in a window, removed when it goes.
class KeyHandlerRegistration : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool registered READ registered NOTIFY registeredChanged)

public:
    explicit KeyHandlerRegistration(QQuickItem *parent = nullptr);
    ~KeyHandlerRegistration() override;

    bool registered() const { return m_id != 0; }

Q_SIGNALS:
    void keyEvent(telvora::WindowKeyEvent *event);
    void registeredChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void unregister();

    QPointer<QQuickWindow> m_window;
    quint64 m_id = 0;
};

} // namespace telvora

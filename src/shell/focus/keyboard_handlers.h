#pragma once
// The window's keyboard handlers: every handler sees every key event, in the order it was
// added, before the focused item; the event is consumed when any of them takes it. A page adds
// its handler with a KeyHandlerRegistration, which removes it when the page goes.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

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

class KeyboardHandlers : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<bool(const QKeyEvent &)>;

    // The registry of the window, made on first use.
    static KeyboardHandlers &of(QQuickWindow *window);

    quint64 add(Handler handler);
    void remove(quint64 id);
    int count() const { return int(m_handlers.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardHandlers(QQuickWindow *window);

    struct Entry {
        quint64 id;
        Handler handler;
    };
    std::vector<Entry> m_handlers;
    quint64 m_nextId = 1;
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

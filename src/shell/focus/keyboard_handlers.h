#pragma once
// The window's keyboard handlers: every handler sees every key event, in the order it was
// added, before the focused item; the event is consumed when any of them takes it. A page adds
// its handler with a KeyHandlerRegistration, which removes it when the page goes.

#include <QObject>

#include <functional>
#include <vector>

class QKeyEvent;
class QQuickWindow;

namespace telvora {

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

} // namespace telvora

#pragma once
// Drives the running application's main window as a user does: finds what is on screen by object
// name or visible text, clicks, holds, types and presses keys with real events, waits with a
// time-out and saves screenshots. A wait that times out reports a failure with a screenshot.

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <functional>

namespace telvora::journeys {

inline constexpr int kDefaultWaitMs = 10'000;

class AppDriver {
public:
    // Screenshots go to `shotFolder` (created when missing).
    explicit AppDriver(QString shotFolder);

    // The shown main window, once it exists (waits for it).
    QQuickWindow *window(int timeoutMs = 30'000);

    // Shown items only: an item inside a hidden parent (a covered page) is not found.
    QQuickItem *find(const QString &objectName) const;
    // The same inside `within` only (one card's button).
    static QQuickItem *findIn(QQuickItem *within, const QString &objectName);
    // The shown item whose `text` is exactly `text` (a label, a button).
    QQuickItem *findText(const QString &text) const;
    // The same inside `within` only (a row of one list).
    static QQuickItem *findTextIn(QQuickItem *within, const QString &text);
    // The shown item whose `text` contains `part`.
    QQuickItem *findTextContaining(const QString &part) const;
    // Every shown text, top to bottom (for a failure's report and for order checks).
    QStringList shownTexts() const;

    // Polls (events run meanwhile) until `condition` holds; false on time-out, reported as a
    // failure named by `what`.
    bool waitUntil(const std::function<bool()> &condition, const QString &what, int timeoutMs = kDefaultWaitMs);
    QQuickItem *waitFor(const QString &objectName, int timeoutMs = kDefaultWaitMs);
    QQuickItem *waitForText(const QString &text, int timeoutMs = kDefaultWaitMs);
    bool waitGone(const QString &objectName, int timeoutMs = kDefaultWaitMs);
    // Lets bindings, animations and the scene graph settle for a while.
    void settle(int ms = 300);

    // Scrolls the flickables around the item with the wheel until it is inside them; false
    // (with a failure) when the item went away meanwhile.
    bool scrollIntoView(QQuickItem *item);
    // One notch of a mouse wheel at a point of the window (a positive angle scrolls up).
    void wheel(QPointF at, int angle);
    // A left click at the item's centre (after scrolling it into view).
    void click(QQuickItem *item);
    // A pointer press held for `ms` at the item's centre.
    void longPress(QQuickItem *item, int ms = 900);
    // Clicks the item (or the text input inside it), selects what it holds and types `text`.
    void type(QQuickItem *field, const QString &text);
    // Types into whatever has the focus.
    void typeText(const QString &text);
    // A left click at a point of the window.
    void clickAt(QPointF point);
    // Moves the pointer a little over the item's centre.
    void hover(QQuickItem *item);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // OK held, as on a remote.
    void holdKey(Qt::Key key, int ms = 900);
    QString focusName() const;

    // Saves the window as `<shotFolder>/<name>.png`; returns the path.
    QString screenshot(const QString &name);

private:
    QPointF centre(QQuickItem *item) const;

    QString m_shots;
    QQuickWindow *m_window = nullptr;
    int m_failures = 0;
};

// The text input inside a field, or the item itself.
QQuickItem *textInputIn(QQuickItem *field);

} // namespace telvora::journeys

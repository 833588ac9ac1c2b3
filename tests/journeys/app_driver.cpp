/*
 * Drives the running application as a user would, by finding items in the Qt Quick scene and
 * sending mouse, wheel and key events to its window. window() has to find the main window first,
 * because the lookups return nothing and the input methods have no target without it. Lookups walk
 * the item tree and skip hidden parts, while the waits repeat a lookup with the event loop running
 * until it succeeds or time runs out. Clicks and long presses first scroll their item into view
 * and let it come to rest. A timeout is recorded as a test failure with the visible texts and a
 * screenshot, but the test goes on unless the caller checks the result.
 */
#include "journeys/app_driver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace telvora::journeys {

namespace {

// isVisible() already takes hidden parents into account, but opacity is the item's own value. A
// faded-out parent is noticed only because the tree walks test every level on the way down.
bool shown(const QQuickItem *item)
{
    return item->isVisible() && item->opacity() > 0.01;
}

// Searches depth first and tests an item before its children, so if a button and the label inside
// it carry the same text, the button is returned. A hidden item ends the search of its whole
// branch.
template <typename Match>
QQuickItem *findShown(QQuickItem *root, const Match &match)
{
    if (!root || !shown(root))
        return nullptr;
    if (match(root))
        return root;
    // The last children are drawn on top: a dialog over a page is found first.
    const QList<QQuickItem *> children = root->childItems();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem *found = findShown(*it, match))
            return found;
    return nullptr;
}

// An item without a text property, or with one that is not a string, counts as having no text.
QString textOf(const QQuickItem *item)
{
    const QVariant text = item->property("text");
    return text.typeId() == QMetaType::QString ? text.toString() : QString();
}

// Adds each text with the scene position of its item's top left corner. A control and its inner
// label can both add the same text.
void collectTexts(QQuickItem *root, QList<std::pair<QPointF, QString>> &out)
{
    if (!root || !shown(root))
        return;
    const QString text = textOf(root);
    if (!text.isEmpty())
        out.append({root->mapToScene(QPointF(0, 0)), text});
    for (QQuickItem *child : root->childItems())
        collectTexts(child, out);
}

bool isFlickable(const QQuickItem *item)
{
    // Compared by class name, which needs no private Qt header and also covers derived types such
    // as ListView.
    return item->inherits("QQuickFlickable");
}

} // namespace

// Finds the editable item inside a composed field, or the field itself if it is one. Visibility is
// not tested here, and the first input in child order wins.
QQuickItem *textInputIn(QQuickItem *field)
{
    if (!field)
        return nullptr;
    if (field->inherits("QQuickTextInput") || field->inherits("QQuickTextEdit"))
        return field;
    for (QQuickItem *child : field->childItems())
        if (QQuickItem *input = textInputIn(child))
            return input;
    return nullptr;
}

AppDriver::AppDriver(QString shotFolder) : m_shots(std::move(shotFolder))
{
    QDir().mkpath(m_shots);
}

// Waits for the first visible and exposed Quick window and remembers it, so later calls return at
// once. If the window does not become active, a failure is recorded but the window is still
// returned.
QQuickWindow *AppDriver::window(int timeoutMs)
{
    if (m_window)
        return m_window;
    waitUntil(
        [&] {
            for (QWindow *w : QGuiApplication::topLevelWindows()) {
                auto *quick = qobject_cast<QQuickWindow *>(w);
                if (quick && quick->isVisible() && quick->isExposed()) {
                    m_window = quick;
                    return true;
                }
            }
            return false;
        },
        QStringLiteral("the main window"), timeoutMs);
    if (m_window) {
        m_window->requestActivate();
        if (!QTest::qWaitForWindowActive(m_window, 5000))
            ADD_FAILURE() << "the main window did not become active";
    }
    return m_window;
}

QQuickItem *AppDriver::find(const QString &objectName) const
{
    if (!m_window)
        return nullptr;
    return findShown(m_window->contentItem(), [&](QQuickItem *item) { return item->objectName() == objectName; });
}

QQuickItem *AppDriver::findIn(QQuickItem *within, const QString &objectName)
{
    return findShown(within, [&](QQuickItem *item) { return item->objectName() == objectName; });
}

QQuickItem *AppDriver::findText(const QString &text) const
{
    if (!m_window)
        return nullptr;
    return findShown(m_window->contentItem(), [&](QQuickItem *item) { return textOf(item) == text; });
}

QQuickItem *AppDriver::findTextIn(QQuickItem *within, const QString &text)
{
    return findShown(within, [&](QQuickItem *item) { return textOf(item) == text; });
}

// An empty part is contained in any string, so it would match the content item itself.
QQuickItem *AppDriver::findTextContaining(const QString &part) const
{
    if (!m_window)
        return nullptr;
    return findShown(m_window->contentItem(), [&](QQuickItem *item) { return textOf(item).contains(part); });
}

QStringList AppDriver::shownTexts() const
{
    QList<std::pair<QPointF, QString>> texts;
    if (m_window)
        collectTexts(m_window->contentItem(), texts);
    // Reading order: top to bottom, then left to right. Texts at (50,10), (0,10) and (80,5) come
    // out as third, second, first. The stable sort keeps tree order for items at the same point.
    std::stable_sort(texts.begin(), texts.end(), [](const auto &a, const auto &b) {
        return a.first.y() < b.first.y() || (a.first.y() == b.first.y() && a.first.x() < b.first.x());
    });
    QStringList out;
    for (const auto &[place, text] : texts)
        out.append(text);
    return out;
}

// The condition is tested before the deadline, so it gets one look even with a timeout of 0, and
// one more after the last pause. qWait keeps the event loop running, without which the application
// could not make progress.
bool AppDriver::waitUntil(const std::function<bool()> &condition, const QString &what, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            // The running number gives each failure picture of this driver its own file name.
            const QString shot = m_window ? screenshot(QStringLiteral("failure-%1").arg(++m_failures)) : QString();
            ADD_FAILURE() << "timed out waiting for " << what.toStdString() << " (" << timeoutMs << " ms); shown: "
                          << shownTexts().join(QStringLiteral(" | ")).left(1500).toStdString()
                          << (shot.isEmpty() ? std::string() : "; screenshot " + shot.toStdString());
            return false;
        }
        QTest::qWait(25);
    }
    return true;
}

QQuickItem *AppDriver::waitFor(const QString &objectName, int timeoutMs)
{
    QQuickItem *found = nullptr;
    // The lambda stores each result in found, so after a timeout it holds the null of the last
    // attempt.
    waitUntil([&] { return (found = find(objectName)) != nullptr; }, QStringLiteral("object \"%1\"").arg(objectName),
              timeoutMs);
    return found;
}

QQuickItem *AppDriver::waitForText(const QString &text, int timeoutMs)
{
    QQuickItem *found = nullptr;
    waitUntil([&] { return (found = findText(text)) != nullptr; }, QStringLiteral("text \"%1\"").arg(text), timeoutMs);
    return found;
}

// Gone means no longer shown: an item that still exists but is hidden or faded out counts too.
bool AppDriver::waitGone(const QString &objectName, int timeoutMs)
{
    return waitUntil([&] { return find(objectName) == nullptr; }, QStringLiteral("\"%1\" to go").arg(objectName),
                     timeoutMs);
}

void AppDriver::settle(int ms)
{
    QTest::qWait(ms);
}

QPointF AppDriver::centre(QQuickItem *item) const
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// Turns the wheel over each scrolling ancestor, from the innermost outwards, until the item lies
// inside it. The item must not be null. It may be destroyed on the way, as lists do with their
// delegates, so it is held by a QPointer and false is returned if it has gone.
bool AppDriver::scrollIntoView(QQuickItem *item)
{
    const QPointer<QQuickItem> target(item);
    for (QPointer<QQuickItem> view = item->parentItem(); target && view; view = view->parentItem()) {
        // Only what scrolls up and down follows the wheel.
        if (!isFlickable(view) || view->property("contentHeight").toReal() <= view->height() + 0.5)
            continue;
        // The limit of 80 notches ends the loop when the list cannot bring the item into view.
        for (int step = 0; step < 80 && target && view; ++step) {
            const QRectF inView = target->mapRectToItem(view, QRectF(0, 0, target->width(), target->height()));
            // In a view 400 high, an item from 450 to 490 ends below the edge and gives -1, which
            // scrolls down. A top of -20 gives 1, which scrolls up. An item taller than the view
            // can never fit, so it is left where it is.
            const qreal direction = inView.top() < 0 ? 1 : (inView.bottom() > view->height() ? -1 : 0);
            if (direction == 0 || inView.height() > view->height())
                break;
            wheel(view->mapToScene(QPointF(view->width() / 2, view->height() / 2)), int(120 * direction));
            // Each notch flicks on for a while: it comes to rest before the next look, or the list
            // runs past the item.
            QDeadlineTimer rest(1500);
            while (view && view->property("moving").toBool() && !rest.hasExpired())
                QTest::qWait(20);
        }
    }
    // A list may still glide (an animated reveal): the aim is taken once the item stays put.
    QDeadlineTimer still(1500);
    // Two equal positions 60 ms apart count as rest. The far-off start value keeps the first look
    // from matching, and after 1.5 seconds the position is accepted even if the item still moves.
    for (QPointF before(-1e9, -1e9); target && !still.hasExpired();) {
        const QPointF now = target->mapToScene(QPointF(0, 0));
        if (now == before)
            break;
        before = now;
        QTest::qWait(60);
    }
    if (!target)
        ADD_FAILURE() << "the item aimed at was destroyed while its list scrolled";
    return target;
}

// Sends one wheel event at a scene position. An angle of 120 is one notch of a common wheel, and a
// positive one scrolls towards the top.
void AppDriver::wheel(QPointF at, int angle)
{
    // Flickables measure the wheel's speed from the events' times: a real wheel's events carry
    // them, and without them the list stops after a few steps.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    QWheelEvent event(at, m_window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The added 1 keeps the first timestamp from being 0, which would look like an event without a
    // time.
    event.setTimestamp(quint64(clock.elapsed()) + 1);
    QGuiApplication::sendEvent(m_window, &event);
    QTest::qWait(40);
}

// The centre is computed only after scrolling, since the item may have moved. A null item is
// skipped without recording a failure.
void AppDriver::click(QQuickItem *item)
{
    if (!item || !scrollIntoView(item))
        return;
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre(item).toPoint());
    QTest::qWait(30);
}

// The time must be longer than the application's own press-and-hold interval, or this acts as a
// plain click.
void AppDriver::longPress(QQuickItem *item, int ms)
{
    if (!item || !scrollIntoView(item))
        return;
    const QPoint at = centre(item).toPoint();
    QTest::mousePress(m_window, Qt::LeftButton, {}, at);
    QTest::qWait(ms);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, at);
    QTest::qWait(30);
}

// Replaces the field's content. The click has to come first because it gives the input the focus,
// then Ctrl+A and Backspace remove the old text before the new one is typed.
void AppDriver::type(QQuickItem *field, const QString &text)
{
    QQuickItem *input = textInputIn(field);
    if (!input) {
        ADD_FAILURE() << "no text input in " << (field ? field->objectName().toStdString() : std::string("nothing"));
        return;
    }
    click(input);
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_window, Qt::Key_Backspace);
    typeText(text);
}

// Types into whatever has the focus. ASCII goes through QTest's key table, while a character such
// as é (233) is sent as the event's text with an unknown key.
void AppDriver::typeText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(m_window, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::qWait(30);
}

void AppDriver::clickAt(QPointF point)
{
    QTest::mouseClick(m_window, Qt::LeftButton, {}, point.toPoint());
    QTest::qWait(30);
}

void AppDriver::hover(QQuickItem *item)
{
    if (!item)
        return;
    // A small movement each time: only a real move counts as the pointer's activity.
    static int wiggle = 0;
    // Alternates between 1 and 0, so calls aim in turn at 7 right and 5 below the centre and at
    // the centre itself.
    wiggle = 1 - wiggle;
    QTest::mouseMove(m_window, (centre(item) + QPointF(wiggle * 7, wiggle * 5)).toPoint());
    QTest::qWait(30);
}

void AppDriver::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The remote's keys (channel, media) carry no text, and QTest's text table does not know them.
    if (key >= Qt::Key_Back && key < Qt::Key_unknown)
        QTest::sendKeyEvent(QTest::Click, m_window, key, QString(), modifiers);
    else
        QTest::keyClick(m_window, key, modifiers);
    QTest::qWait(60);
}

// One press, a repeat about every 50 ms and one release: 500 ms gives roughly ten repeats.
void AppDriver::holdKey(Qt::Key key, int ms)
{
    QTest::keyPress(m_window, key);
    // A held key repeats: the presses that follow the first are marked as repeats.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QTest::qWait(50);
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QGuiApplication::sendEvent(m_window, &repeat);
    }
    QTest::keyRelease(m_window, key);
    QTest::qWait(60);
}

// An empty name means either that nothing has the focus or that the focused item has no object
// name.
QString AppDriver::focusName() const
{
    QQuickItem *focus = m_window ? m_window->activeFocusItem() : nullptr;
    return focus ? focus->objectName() : QString();
}

// The short wait lets pending changes reach the scene before it is grabbed. A name used twice
// overwrites the earlier picture.
QString AppDriver::screenshot(const QString &name)
{
    if (!m_window)
        return {};
    QTest::qWait(50);
    const QString path = QDir(m_shots).filePath(name + QStringLiteral(".png"));
    m_window->grabWindow().save(path);
    return path;
}

} // namespace telvora::journeys

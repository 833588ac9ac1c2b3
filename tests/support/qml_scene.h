#pragma once
// A QML window of a test's own items (offscreen), with lookups by object name and real key and
// mouse events.

#include "support/async.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace telvora::test {

inline QQuickItem *findQuickItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findQuickItem(child, name))
            return found;
    return nullptr;
}

// The same among the shown items only (a covered page is hidden, and so is all below it).
inline QQuickItem *visibleQuickItem(QQuickItem *root, const QString &name)
{
    if (!root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = visibleQuickItem(child, name))
            return found;
    return nullptr;
}

// Pumps events until the window has shown `frames` more frames: what a frame's handlers would
// do (a focus request, a scroll started after the next frame) has been done by then. For the
// checks that something did not happen.
inline bool waitForFrames(QQuickWindow *window, int frames = 2, int limitMs = 5'000)
{
    int swapped = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] { ++swapped; });
    window->update();
    const bool done = pumpUntil(
        [&] {
            if (swapped < frames)
                window->update();
            return swapped >= frames;
        },
        limitMs);
    QObject::disconnect(counting);
    return done;
}

class QmlScene {
public:
    // `imports` and a Window of the given size around `items`; true once shown and active.
    bool load(const QByteArray &items, const QByteArray &imports = "import Telvora.Shell\n", int width = 800,
              int height = 600)
    {
        object.reset();
        engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport QtQuick.Window\n" + imports + "Window { width: " +
                              QByteArray::number(width) + "; height: " + QByteArray::number(height) +
                              "; visible: true\n" + items + "\n}",
                          QUrl(QStringLiteral("qrc:/test-scene.qml")));
        object.reset(component.create());
        if (!object) {
            ADD_FAILURE() << component.errorString().toStdString();
            return false;
        }
        window = qobject_cast<QQuickWindow *>(object.get());
        window->requestActivate();
        return pumpUntil([&] { return window->isActive() && window->isExposed(); });
    }
    QQuickItem *item(const QString &name) const { return findQuickItem(window->contentItem(), name); }
    QString focusName() const
    {
        QQuickItem *focus = window->activeFocusItem();
        return focus ? focus->objectName() : QString();
    }
    void key(Qt::Key k) { QTest::keyClick(window, k); }
    void click(QQuickItem *target)
    {
        QTest::mouseClick(window, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // Lets bindings and the scene graph settle.
    void settle() { QTest::qWait(20); }
    void reset()
    {
        object.reset();
        engine.reset();
        window = nullptr;
    }

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> object;
    QQuickWindow *window = nullptr;
};

} // namespace telvora::test

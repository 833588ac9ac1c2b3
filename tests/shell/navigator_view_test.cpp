#include "shell/app.h"
#include "shell/navigation/app_routes.h"
#include "shell/navigation/navigator.h"
#include "shell/navigation/quit_guard.h"
#include "support/async.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::pumpUntil;
using telvora::test::runTask;

namespace {

QList<QQuickItem *> visibleItemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return found;
}

} // namespace

TEST(NavigatorView, ShowsTheTopRouteAndDialogsOverIt)
{
    App app;
    App::install(&app);
    QQmlEngine engine;
    Navigator navigator(std::make_shared<AppRouteTable>());
    navigator.start(routes::categories);
    engine.rootContext()->setContextProperty(QStringLiteral("testNavigator"), &navigator);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Window
        Window {
            width: 640; height: 480; visible: true
            Loader {
                anchors.fill: parent
                source: "qrc:/telvora/shell/navigation/NavigatorView.qml"
                onLoaded: item.navigator = testNavigator
            }
        }
    )", QUrl(QStringLiteral("qrc:/test.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    ASSERT_TRUE(window);
    window->requestActivate();
    ASSERT_TRUE(pumpUntil([&] { return window->isActive(); }));

    navigator.pushNamedRoute(routes::settings);
    auto answer = confirmAction(navigator, QStringLiteral("Remove?"), QStringLiteral("Gone for good."), QStringLiteral("Remove"));
    ASSERT_TRUE(pumpUntil([&] { return visibleItemsNamed(window->contentItem(), QStringLiteral("cancelButton")).size() == 1; }));
    QQuickItem *cancel = visibleItemsNamed(window->contentItem(), QStringLiteral("cancelButton")).first();
    EXPECT_TRUE(pumpUntil([&] { return cancel->hasActiveFocus(); }));
    QMetaObject::invokeMethod(cancel, "clicked");
    EXPECT_FALSE(runTask(std::move(answer)));
    EXPECT_EQ(navigator.depth(), 2);
    App::install(nullptr);
}

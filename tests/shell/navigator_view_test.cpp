/*
 * Loads a NavigatorView in a real QML window and checks that it follows a Navigator driven from
 * C++. Each test installs an App, starts a Navigator over an AppRouteTable and publishes it as the
 * context property testNavigator before creating the QML that reads that name. Routes are then
 * pushed in C++, and the resulting items are found by objectName while the event loop is pumped,
 * since they need not exist when the push returns. The App is uninstalled at the end of each test.
 */
#include "base/preferences.h"
#include "shell/app.h"
#include "shell/display_settings.h"
#include "shell/navigation/app_routes.h"
#include "shell/navigation/navigator.h"
#include "shell/navigation/quit_guard.h"
#include "support/async.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::pumpUntil;
using telvora::test::runTask;

namespace {

// Walks depth first and stops at an invisible item, which loses nothing because Qt Quick makes the
// children of an invisible item invisible too. Returning all matches lets a caller insist on
// exactly one. The root must not be null.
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
        import Telvora.Shell
        Window {
            width: 640; height: 480; visible: true
            NavigatorView {
                anchors.fill: parent
                navigator: testNavigator
            }
        }
    )", QUrl(QStringLiteral("qrc:/test.qml")));
    // Declared after the engine, navigator and component, so the window and its bindings are
    // destroyed before the objects they use.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    ASSERT_TRUE(window);
    window->requestActivate();
    // An item gets active focus only in an active window, so the focus check on the cancel button
    // depends on this wait.
    ASSERT_TRUE(pumpUntil([&] { return window->isActive(); }));

    navigator.pushNamedRoute(routes::settings);
    // The answer stays pending here, which lets the test press a button before runTask takes the
    // result.
    auto answer = confirmAction(navigator, QStringLiteral("Remove?"), QStringLiteral("Gone for good."), QStringLiteral("Remove"));
    ASSERT_TRUE(pumpUntil([&] { return visibleItemsNamed(window->contentItem(), QStringLiteral("cancelButton")).size() == 1; }));
    QQuickItem *cancel = visibleItemsNamed(window->contentItem(), QStringLiteral("cancelButton")).first();
    EXPECT_TRUE(pumpUntil([&] { return cancel->hasActiveFocus(); }));
    QMetaObject::invokeMethod(cancel, "clicked");
    EXPECT_FALSE(runTask(std::move(answer)));
    // Categories and settings remain, so cancelling removed the dialog's route and nothing below
    // it.
    EXPECT_EQ(navigator.depth(), 2);
    App::install(nullptr);
}

// A subsystem's screen receives the holders it was registered with as typed required
// properties, beside its route and navigator; a home destination is shown without transition.
TEST(NavigatorView, RegisteredScreensGetTheirHoldersAsTypedProperties)
{
    App app;
    App::install(&app);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile page(dir.filePath(QStringLiteral("LanguagePage.qml")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // Creating the page fails if a required property is not supplied, so its appearance alone
    // proves that all three arrived.
    page.write(R"(
        import QtQuick
        import Telvora.Shell
        Item {
            objectName: "languagePage"
            required property Route route
            required property Navigator navigator
            required property LanguageHolder language
            readonly property string code: language.languageCode
        }
    )");
    // Closing flushes the buffered text, so the engine reads a complete page from disk.
    page.close();

    MemoryPreferenceStore preferences;
    LanguageHolder language(preferences);
    language.choose(QStringLiteral("fr"));
    auto table = std::make_shared<AppRouteTable>();
    // The map's key must equal the page's property name. The holder travels as a plain QObject
    // pointer and is matched to the LanguageHolder type by QML, so it has to outlive the page.
    table->setScreen(routes::settings, {QUrl::fromLocalFile(page.fileName()), RouteKind::standard,
                                        {{QStringLiteral("language"), QVariant::fromValue<QObject *>(&language)}}});
    Navigator navigator(table);
    navigator.start(routes::init);
    EXPECT_EQ(navigator.top()->screen(), AppRouteTable::placeholderScreen());

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("testNavigator"), &navigator);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Window
        import Telvora.Shell
        Window {
            width: 640; height: 480; visible: true
            NavigatorView { anchors.fill: parent; navigator: testNavigator }
        }
    )", QUrl(QStringLiteral("qrc:/test.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();

    navigator.pushNamedRoute(routes::settings);
    EXPECT_FALSE(navigator.top()->animated());
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(pumpUntil([&] { return visibleItemsNamed(window->contentItem(), QStringLiteral("languagePage")).size() == 1; }));
    QObject *shown = visibleItemsNamed(window->contentItem(), QStringLiteral("languagePage")).first();
    // Compares addresses: the page holds the navigator's own Route object, not an equal copy.
    EXPECT_EQ(shown->property("route").value<Route *>(), navigator.top());
    EXPECT_EQ(shown->property("navigator").value<Navigator *>(), &navigator);
    EXPECT_EQ(shown->property("code").toString(), QStringLiteral("fr"));
    // The window goes while the App is still installed and before the navigator and holder its
    // bindings read.
    object.reset();
    App::install(nullptr);
}

/*
 * Builds a real window over real holders for tests that press keys and click. `SetUp` installs an
 * `App` with a theme and English texts, and a test then calls `show`, which registers the routes,
 * starts a navigator and loads a small QML window around it. The helpers find visible items in
 * that window by name, so they can be used only after `show` has succeeded. The objects point at
 * one another without owning, so `closeWindow` takes them down in a fixed order, which `TearDown`
 * also runs.
 */
#pragma once
// The films, series and controlled content screens as the window shows them: the routes the
// group registers, the navigator's stack in QML over real holders, real keys and pointer.

#include "browse/browse_screens.h"
#include "screen_fixture.h"
#include "shell/app.h"
#include "shell/navigation/app_routes.h"
#include "shell/theme.h"
#include "shell/ui/notice_center.h"
#include "support/qml_scene.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace telvora::test {

class CatalogueSceneTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A fatal failure here skips the test's body but not `TearDown`, so the cleanup has to
        // cope with members that were not yet made.
        ASSERT_TRUE(loadAppFonts());
        // The notice centre is shared by the whole process, so it is cleared before and after each
        // test; otherwise one test's notice could show in the next one's window.
        notices().hideCurrent();
        mode = std::make_unique<ThemeModeHolder>(prefs);
        language = std::make_unique<LanguageHolder>(prefs);
        // Fixed to English so that tests can compare the texts on screen.
        language->choose(QStringLiteral("en"));
        app.setThemeModeHolder(mode.get());
        app.setLanguageHolder(language.get());
        App::install(&app);
    }
    void TearDown() override
    {
        closeWindow();
        App::install(nullptr);
        notices().hideCurrent();
        ScreenTest::TearDown();
    }

    void closeWindow()
    {
        // The window goes before the engine that runs its bindings, and both before the navigator
        // they refer to. `window` is only a view into `object`, so it is set to null rather than
        // deleted. A test that opened no window passes through here with everything null.
        object.reset();
        engine.reset();
        if (navigator)
            navigator->clear();
        navigator.reset();
        owner.reset();
        window = nullptr;
    }

    void storeChannels(const QString &playlist, const QStringList &categories)
    {
        // Makes one channel per category, named after it: "News" gives the channel "News one" in
        // the category "News".
        std::vector<ChannelPtr> list;
        for (const QString &category : categories)
            list.push_back(std::make_shared<const Channel>(category + QStringLiteral(" one"),
                                                           QStringLiteral("http://tv.test/") + category, std::nullopt,
                                                           category));
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::channels, playlist), catalogueRecords(list));
    }

    // The window over the group's routes, starting on a destination of the group.
    void show(int width, const QString &start = routes::controlled)
    {
        // To open a second window in one test, call `closeWindow` first. The assignments below
        // would otherwise destroy the old engine while the old window still lives.
        owner = std::make_unique<QObject>();
        auto table = std::make_shared<AppRouteTable>();
        registerCatalogueScreens(*table, {channels.get(), films.get(), seriesHolder.get(), parental.get(), nullptr,
                                          nullptr, owner.get()});
        navigator = std::make_unique<Navigator>(table);
        navigator->start(start);
        engine = std::make_unique<QQmlEngine>();
        // Has to be set before `create()`, because the window's `navigator: testNavigator` binding
        // looks the name up when it is built.
        engine->rootContext()->setContextProperty(QStringLiteral("testNavigator"), navigator.get());
        QQmlComponent component(engine.get());
        component.setData(QByteArray(R"(
            import QtQuick
            import QtQuick.Window
            import Telvora.Shell
            Window {
                width: )") + QByteArray::number(width) + R"(; height: 700; visible: true
                color: App.theme.background
                // The arrows no panel takes, as the main window's frame moves them.
                TvTraversalPolicy {
                    anchors.fill: parent
                    NavigatorView {
                        anchors.fill: parent
                        navigator: testNavigator
                    }
                }
            }
        )", QUrl(QStringLiteral("qrc:/catalogue-scene.qml")));
        object.reset(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow *>(object.get());
        window->requestActivate();
        // Key events and focus depend on an active window, and clicks on a laid out one, so
        // nothing is sent before both hold.
        ASSERT_TRUE(pumpUntil([&] { return window->isActive() && window->isExposed(); }));
    }

    QQuickItem *item(const QString &name) const { return visibleQuickItem(window->contentItem(), name); }
    bool shown(const char *name) const { return item(QString::fromLatin1(name)) != nullptr; }
    // The item must be on screen: a missing one is null and would be dereferenced. Check with
    // `shown` first when in doubt.
    QString text(const char *name) const { return item(QString::fromLatin1(name))->property("text").toString(); }
    bool padShown(const QString &title)
    {
        // Waits for both the title and the focus on the "5" key, so digits typed afterwards reach
        // this pad and not a page still opening.
        return pumpUntil([&] {
            QQuickItem *five = item(QStringLiteral("pin-5"));
            QQuickItem *heading = item(QStringLiteral("pinTitle"));
            return five && five->hasActiveFocus() && heading && heading->property("text").toString() == title;
        });
    }
    void type(const QString &digits)
    {
        // Qt numbers its digit keys in sequence, so '7' becomes `Key_0 + 7`, which is `Key_7`.
        // Pass digits alone: other characters have a digit value of -1.
        for (const QChar c : digits)
            QTest::keyClick(window, Qt::Key(Qt::Key_0 + c.digitValue()));
    }
    // Clicks the button named `button` inside the shown item `within` (every row has one of that
    // name), once the row has come to rest: a page just opened fades in and may still be
    // scrolling its focused row into view.
    void clickIn(const QString &within, const QString &button)
    {
        QQuickItem *row = item(within);
        ASSERT_NE(row, nullptr) << within.toStdString();
        QQuickItem *target = visibleQuickItem(row, button);
        ASSERT_NE(target, nullptr) << button.toStdString() << " in " << within.toStdString();
        // Starts at a position no item has, so the first look never counts as still; the button
        // must be found at the same place twice, with a pass of the loop between.
        QPointF before(-1e9, -1e9);
        ASSERT_TRUE(pumpUntil([&] {
            const QPointF now = target->mapToScene(QPointF(0, 0));
            const bool still = now == before;
            before = now;
            return still && waitForFrames(window, 1);
        }));
        QTest::mouseClick(window, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        QTest::mouseClick(window, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // Keeps the window's picture when TELVORA_SHOT_DIR names a folder.
    void shoot(const QString &file)
    {
        // The picture is taken even when no folder is named, so a window that cannot be rendered
        // fails the test in either case.
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        if (const QByteArray dir = qgetenv("TELVORA_SHOT_DIR"); !dir.isEmpty())
            image.save(QString::fromUtf8(dir) + QLatin1Char('/') + file);
    }
    bool focused(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->hasActiveFocus();
    }
    // The order of declaration matters: members are destroyed from the last to the first, so `app`
    // goes before the theme and language holders it points to.
    std::unique_ptr<ThemeModeHolder> mode;
    std::unique_ptr<LanguageHolder> language;
    App app;
    std::unique_ptr<QObject> owner;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> object;
    QQuickWindow *window = nullptr;
};

} // namespace telvora::test

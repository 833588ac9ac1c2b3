// The live player over the bridge and a scripted native end, on a page of the navigator's
// view, offscreen with real keys and clicks: its full screen is a page of its own holding the
// bridge's video view and the same controls, with the memory mode of a television on.

#include "base/preferences.h"
#include "player/player_controls.h"
#include "player/player_memory_mode.h"
#include "bridge_fixture.h"
#include "shell/display_settings.h"
#include "shell/navigation/navigator.h"
#include "shell/qml_modules.h"
#include "shell/shell_scene_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

// Shows a channel page with a live player in a navigator view and joins it to a controller over
// the scripted end. Each test calls load() first. The controller works through pointers to the
// members declared above it, which therefore outlive it.
class BridgeFullscreenScene : public ShellSceneTest {
protected:
    void SetUp() override
    {
        ShellSceneTest::SetUp();
        app.setLanguageHolder(&language);
        app.setNavigator(&navigator);
    }
    // The scene goes first because its items still point at the controller and the navigator; the
    // navigator leaves the app before the base class takes the rest down.
    void TearDown() override
    {
        scene.reset();
        navigator.clear();
        controller.reset();
        app.setNavigator(nullptr);
        app.setLanguageHolder(nullptr);
        ShellSceneTest::TearDown();
    }

    // The channel page: a live player filling it, on the navigator's first route.
    bool load()
    {
        // The route names its screen by URL, so the page has to exist as a file before it is
        // pushed.
        QFile page(dir.filePath(QStringLiteral("ChannelPage.qml")));
        if (!page.open(QIODevice::WriteOnly))
            return false;
        // autoStart is off so that load() can set the controller before it calls start.
        // routeCurrent follows the top of the navigator, which is how the player learns that
        // another page covers it.
        page.write(R"(
            import QtQuick
            import Telvora.Shell
            import Telvora.Player
            Item {
                id: page
                required property Route route
                required property Navigator navigator
                PlayerView {
                    objectName: "playerView"
                    anchors.fill: parent
                    autoStart: false
                    channelName: "Channel 2"
                    channelUrl: "http://tv.example/live/2.ts"
                    route: page.route
                    routeCurrent: page.navigator.top === page.route
                }
            })");
        page.close();
        RouteSpec spec;
        spec.screen = QUrl::fromLocalFile(page.fileName());
        spec.kind = RouteKind::plain;
        navigator.pushRoute(spec);

        controller = std::make_unique<PlayerController>(
            bridgedServices(end, &clock, &scheduler, &prefs, &memoryMode, true));
        if (!scene.load(R"(
                TvTraversalPolicy {
                    anchors.fill: parent
                    NavigatorView { anchors.fill: parent; navigator: App.navigator }
                })",
                        "import Telvora.Shell\n", 800, 600))
            return false;
        QQuickItem *view = scene.item(QStringLiteral("playerView"));
        if (!view)
            return false;
        view->setProperty("controller", QVariant::fromValue(controller.get()));
        QMetaObject::invokeMethod(view, "start");
        // The native player exists and its open has been answered.
        auto *bridge = qobject_cast<ExoBridgePlayer *>(controller->mediaPlayer());
        // The end's event is of use only once the player knows its id and listens on that id's
        // channel, so both answers are waited for here.
        if (!bridge || !pumpUntil([&] { return bridge->playerId() && !controller->opening(); }))
            return false;
        end.sendEvent(kEvents7, playingPictureEvent());
        if (!pumpUntil([&] { return bridge->state().videoParams.width == 1280; }))
            return false;
        // This scheduler moves only by hand; the advance passes the wait that follows the first
        // picture, without which ready() would stay false.
        scheduler.advance(std::chrono::milliseconds(3'000));
        return controller->ready();
    }
    // Both pages can hold items of one name, such as the display button, so the search takes a
    // visible one.
    QQuickItem *shown(const char *name) const
    {
        return visibleQuickItem(scene.window->contentItem(), QString::fromLatin1(name));
    }
    // Walks up from the item with the focus, so a focused child counts as well; with no focus at
    // all the answer is false.
    bool focusIn(QQuickItem *item) const
    {
        for (QQuickItem *p = scene.window->activeFocusItem(); p; p = p->parentItem())
            if (p == item)
                return true;
        return false;
    }

    QTemporaryDir dir;
    MemoryPreferenceStore prefs;
    LanguageHolder language{prefs};
    Navigator navigator{std::make_shared<AnyRoute>()};
    ScriptedNativeEnd end;
    ImageCacheLimits limits{80 * 1024 * 1024, 300};
    // Reads and writes the limits member in place of a real image cache, so that a test can see
    // the limits change and come back.
    PlayerMemoryMode memoryMode{true, {[this] { return limits; }, [this](const ImageCacheLimits &l) { limits = l; }, {}, {}}};
    std::unique_ptr<PlayerController> controller;
};

TEST_F(BridgeFullscreenScene, EnterOpensTheOwnPageWithTheVideoViewAndEscapeBringsThePlayerBack)
{
    ASSERT_TRUE(load());
    QQuickItem *embedded = scene.item(QStringLiteral("player"));
    ASSERT_TRUE(embedded);
    embedded->forceActiveFocus();
    scene.key(Qt::Key_Return);
    scene.settle();

    ASSERT_EQ(navigator.depth(), 2);
    QQuickItem *page = shown("playerFullscreenPage");
    ASSERT_TRUE(page);
    EXPECT_FALSE(embedded->isVisible());
    EXPECT_TRUE(focusIn(page)) << scene.focusName().toStdString();
    EXPECT_TRUE(memoryMode.active());
    EXPECT_EQ(limits, PlayerMemoryMode::kLiveLimits);
    EXPECT_FALSE(controller->suspended()) << "the page covering the player is its own";
    QQuickItem *video = shown("exoVideoView");
    ASSERT_TRUE(video);
    // The page shows the same native player, not a second one, so the stream goes on.
    EXPECT_EQ(video->property("player").value<MediaPlayer *>(), controller->mediaPlayer());
    EXPECT_NEAR(video->width(), 800, 0.5);

    // The page's own controls: the display button changes the picture's fit there.
    QQuickItem *display = shown("displayButton");
    ASSERT_TRUE(display);
    scene.click(display);
    scene.settle();
    EXPECT_EQ(video->property("fit").toInt(), 1);
    // Earlier calls may have set other modes, so the loop runs to the end and keeps the last one;
    // fit 1 must arrive as "zoom".
    QString lastMode;
    for (const RecordedCall &call : end.on(kPlayer7))
        if (call.method == QLatin1String("resizeMode"))
            lastMode = call.arguments.toMap().value(QStringLiteral("mode")).toString();
    EXPECT_EQ(lastMode, QStringLiteral("zoom"));

    // Escape hides the shown controls, then leaves the page.
    shown("fullscreenPlayer")->forceActiveFocus();
    scene.key(Qt::Key_Escape);
    scene.settle();
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_FALSE(controller->controlsVisible());
    scene.key(Qt::Key_Escape);
    scene.settle();
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_TRUE(pumpUntil([&] { return embedded->isVisible() && embedded->hasActiveFocus(); }))
        << scene.focusName().toStdString();
    EXPECT_FALSE(memoryMode.active());
    EXPECT_EQ(limits, (ImageCacheLimits{80 * 1024 * 1024, 300}));
    EXPECT_FALSE(controller->suspended());
    // The one open is from load(): going to full screen and back did not restart the stream.
    EXPECT_EQ(end.methods(kPlayer7).count(QStringLiteral("open")), 1);
}

// Another page over the channel page stops the live stream; its pop starts it again.
TEST_F(BridgeFullscreenScene, APageOverThePlayerSuspendsItUntilItGoes)
{
    ASSERT_TRUE(load());
    RouteSpec other;
    other.screen = qmlModuleFile(QStringLiteral("Shell"), QStringLiteral("PendingScreen.qml"));
    other.kind = RouteKind::plain;
    Route *above = navigator.pushRoute(other);
    scene.settle();
    EXPECT_TRUE(controller->suspended());
    EXPECT_EQ(end.methods(kPlayer7).count(QStringLiteral("stop")), 1);
    navigator.popRoute(above);
    scene.settle();
    // The pop only queues the restart as a task, so without this run the second open would not be
    // sent.
    scheduler.runDue();
    scene.settle();
    EXPECT_FALSE(controller->suspended());
    EXPECT_EQ(end.methods(kPlayer7).count(QStringLiteral("open")), 2);
}

} // namespace
} // namespace telvora::test

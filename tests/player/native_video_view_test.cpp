// Native video views: what they tell the native end about their place on the window.

#include "player/bridge/exo_bridge_player.h"
#include "player/bridge/exo_video_view.h"
#include "player/bridge/native_video_view.h"
#include "scripted_native_end.h"
#include "support/async.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <QPointer>

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

// Handling one event can queue another, so one pass is not enough to carry a call, its answer and
// the follow-up messages. A fixed number of passes also suits checks that nothing was sent, where
// there is no condition to wait for.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Flattens the recorded view messages into short strings, in the order they were sent, so a whole
// exchange compares as one list. A viewRect for id 70 at 10,20 becomes "rect 70 10,20 160x90".
// Other calls on the same channel are skipped, and a view method not matched by name below is
// written as a dispose.
QStringList viewCalls(const ScriptedNativeEnd &end)
{
    QStringList out;
    for (const RecordedCall &c : end.on(kExoChannel)) {
        if (!c.method.startsWith(QLatin1String("view")))
            continue;
        const QVariantMap a = c.arguments.toMap();
        if (c.method == QLatin1String("viewRect"))
            out.append(QStringLiteral("rect %1 %2,%3 %4x%5")
                           .arg(a["id"].toLongLong())
                           .arg(a["left"].toLongLong())
                           .arg(a["top"].toLongLong())
                           .arg(a["width"].toLongLong())
                           .arg(a["height"].toLongLong()));
        else if (c.method == QLatin1String("viewVisible"))
            out.append(QStringLiteral("visible %1 %2").arg(a["id"].toLongLong()).arg(a["visible"].toBool()));
        else if (c.method == QLatin1String("viewCreate"))
            out.append(QStringLiteral("create %1").arg(a["playerId"].toLongLong()));
        else
            out.append(QStringLiteral("dispose %1").arg(a["id"].toLongLong()));
    }
    return out;
}

// The end is declared before the player, so it exists when the constructor body hands out its
// address, and it is destroyed after the player that holds that address.
struct Fixture {
    Fixture() { player = std::make_unique<ExoBridgePlayer>(&end, ExoCreateArgs{}); }
    QStringList take()
    {
        // The end's log is kept whole and only the index moves on, so each take returns what was
        // sent since the previous one, and an empty list if nothing was.
        QStringList all = viewCalls(end);
        QStringList fresh = all.mid(seen);
        seen = all.size();
        return fresh;
    }
    ScriptedNativeEnd end;
    std::unique_ptr<ExoBridgePlayer> player;
    qsizetype seen = 0;
};

TEST(NativeVideoView, RectanglesAndVisibilityTable)
{
    Fixture f;
    auto state = std::make_shared<NativeVideoViewState>(&f.end);
    state->setActive(true);
    // The size is rounded by itself, not from rounded edges: 100.6 - 0.4 = 100.2 gives a width of
    // 100, while the rounded edges 101 and 0 would give 101.
    state->onPlaceholderRect(QRectF(QPointF(0.4, 0.4), QPointF(100.6, 50.6)));
    NativeVideoViewState::createNativeView(state, f.player.get());
    EXPECT_EQ(f.take(), QStringList{}); // the player id comes first
    drain();
    // The first sync with a view id and a rectangle sends both messages.
    EXPECT_EQ(f.take(), (QStringList{"create 7", "rect 70 0,0 100x50", "visible 70 1"}));

    struct Row {
        const char *what;
        std::function<void()> change;
        QStringList sent;
    };
    // The rows run in order on one state, and each expects only what its change adds. Scrolling
    // off the window sends a rectangle but no visibility change, while an empty rectangle (5 - 5 =
    // 0 wide) is sent and also hides the view. The last two rows need the dispose row before them.
    const Row rows[] = {
        {"the same rectangle", [&] { state->onPlaceholderRect(QRectF(QPointF(0.4, 0.4), QPointF(100.6, 50.6))); }, {}},
        {"halves away from zero", [&] { state->onPlaceholderRect(QRectF(QPointF(0.5, -0.5), QPointF(10.5, 9.5))); },
         {"rect 70 1,-1 10x10"}},
        {"scrolled off the window", [&] { state->onPlaceholderRect(QRectF(QPointF(-900, -600), QPointF(-100, -200))); },
         {"rect 70 -900,-600 800x400"}},
        {"inactive", [&] { state->setActive(false); }, {"visible 70 0"}},
        {"active again", [&] { state->setActive(true); }, {"visible 70 1"}},
        {"empty", [&] { state->onPlaceholderRect(QRectF(QPointF(5, 5), QPointF(5, 90))); }, {"rect 70 5,5 0x85", "visible 70 0"}},
        {"disposed", [&] { state->dispose(); }, {"dispose 70"}},
        {"nothing after dispose", [&] { state->onPlaceholderRect(QRectF(0, 0, 9, 9)); state->dispose(); }, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        r.change();
        drain();
        EXPECT_EQ(f.take(), r.sent);
    }
}

TEST(NativeVideoView, ViewIdAfterDisposeIsReleasedAndANullIdEndsEverything)
{
    Fixture held;
    // Holds back the answer to viewCreate, so the state can be disposed while its view id is still
    // on the way.
    held.end.viewAnswer = Held{};
    auto state = std::make_shared<NativeVideoViewState>(&held.end);
    state->onPlaceholderRect(QRectF(0, 0, 10, 10));
    NativeVideoViewState::createNativeView(state, held.player.get());
    drain();
    state->dispose();
    // With the test's reference dropped, the late id 71 must still be released by whatever the
    // pending call itself keeps, or the native view would stay behind.
    state.reset(); // the item is gone too
    drain();
    EXPECT_EQ(held.take(), QStringList{"create 7"});
    held.end.release(MethodResult::success(qint64(71)));
    drain();
    EXPECT_EQ(held.take(), QStringList{"dispose 71"});

    // A null id and an error end alike: the rectangle, the activation and the dispose that follow
    // send nothing, since there is no id to address them to.
    for (const ScriptedAnswer &answer :
         {ScriptedAnswer(QVariant()), ScriptedAnswer(PlatformError{QStringLiteral("E"), {}, {}})}) {
        Fixture f;
        f.end.viewAnswer = answer;
        auto s = std::make_shared<NativeVideoViewState>(&f.end);
        s->onPlaceholderRect(QRectF(0, 0, 10, 10));
        NativeVideoViewState::createNativeView(s, f.player.get());
        drain();
        s->setActive(true);
        s->dispose();
        drain();
        EXPECT_EQ(f.take(), QStringList{"create 7"});
    }

    // Without a player id nothing is asked for.
    Fixture failed;
    // Set after the fixture built its player, so the test relies on the create call being answered
    // only once events run. The null answer leaves the player without an id.
    failed.end.createAnswer = QVariant();
    auto s = std::make_shared<NativeVideoViewState>(&failed.end);
    NativeVideoViewState::createNativeView(s, failed.player.get());
    drain();
    EXPECT_EQ(failed.take(), QStringList{});
}

TEST(NativeVideoView, MovingTheItemReportsANewRectangleAfterAFrame)
{
    Fixture f;
    QQuickWindow window;
    window.resize(400, 300);
    auto *view = new NativeVideoView(window.contentItem());
    view->setPosition(QPointF(10, 20));
    view->setSize(QSizeF(160, 90));
    view->setPlayer(f.player.get());
    window.show();
    // Polls the full log instead of take, because take would move the index on and the comparison
    // below would miss the messages already polled.
    ASSERT_TRUE(pumpUntil([&] { return viewCalls(f.end).contains(QStringLiteral("visible 70 1")); }));
    EXPECT_TRUE(ExoSurfaceBox::liveSurfaceBoxes().contains(view->box()));
    EXPECT_EQ(f.take(), (QStringList{"create 7", "rect 70 10,20 160x90", "visible 70 1"}));

    // Moving the item does not send the rectangle by itself here; it goes out after a frame, so
    // one is requested on the parent.
    view->setX(50);
    view->parentItem()->update(); // a frame
    // Looks past the last taken message without advancing the index, so the take below still
    // returns the new rectangle.
    ASSERT_TRUE(pumpUntil([&] { return !viewCalls(f.end).mid(f.seen).isEmpty(); }));
    EXPECT_EQ(f.take(), QStringList{"rect 70 50,20 160x90"});

    view->setActive(false);
    drain();
    EXPECT_EQ(f.take(), QStringList{"visible 70 0"});

    // The box is reached through the view, so a guarded pointer is taken before the delete to tell
    // afterwards whether it was destroyed too.
    const QPointer<ExoSurfaceBox> box = view->box();
    delete view;
    drain();
    EXPECT_EQ(f.take(), QStringList{"dispose 70"});
    EXPECT_TRUE(ExoSurfaceBox::liveSurfaceBoxes().isEmpty());
    EXPECT_TRUE(box.isNull()); // it goes with its view
}

TEST(NativeVideoView, VideoViewSendsItsFitAndHoldsANativeViewOnlyInSurfaceMode)
{
    Fixture f;
    QQuickWindow window;
    // Declared after the window so it is destroyed first and leaves the content item while that
    // still exists.
    ExoVideoView video;
    video.setFit(1);
    video.setPlayer(f.player.get());
    drain();
    // 7 is the id the scripted end gives the player, the same as in "create 7"; fit messages go to
    // a channel named after it.
    EXPECT_TRUE(f.end.on(kExoPlayerChannelPrefix + QStringLiteral("7")).isEmpty()); // not shown yet
    video.setParentItem(window.contentItem());
    drain();
    EXPECT_EQ(video.nativeView(), nullptr); // the embedded foreign view has no counterpart: an empty area
    video.setFit(2);
    video.setFit(2);
    video.setNativeSurface(true);
    drain();
    ASSERT_NE(video.nativeView(), nullptr);
    QStringList modes;
    for (const RecordedCall &c : f.end.on(kExoPlayerChannelPrefix + QStringLiteral("7")))
        modes.append(c.arguments.toMap().value(QStringLiteral("mode")).toString());
    // Fit 1 is sent as zoom and fit 2 as fill. The zoom was chosen before the view was shown, so
    // it must be kept and sent later.
    EXPECT_EQ(modes, (QStringList{"zoom", "fill", "fill"}));
    // Only the first view message matters here; value gives an empty string for an empty list, so
    // a missing message fails the comparison instead of reading out of range.
    EXPECT_EQ(f.take().value(0), QStringLiteral("create 7"));
}

} // namespace
} // namespace telvora::test

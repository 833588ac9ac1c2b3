// Our native end places its picture item where a native view's rectangle says.

#include "player/bridge/exo_bridge_player.h"
#include "player/bridge/mpv_native_end.h"
#include "player/bridge/native_video_view.h"
#include "player/mpv_media_player.h"
#include "player/mpv_video_item.h"
#include "support/async.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

// Runs a view state against the real native end in a window that is not shown. Creation, hiding
// and disposal take effect only as events are pumped, so each is awaited rather than read straight
// after the call.
TEST(NativeEndView, PictureItemFollowsTheRectangleAndVisibility)
{
    QQuickWindow window;
    window.resize(400, 300);
    MpvNativeEnd end(QStringLiteral("libmpv"), QStringLiteral("null"));
    end.setSurfaceLayer(window.contentItem());
    ExoBridgePlayer player(&end, ExoCreateArgs{});
    auto state = std::make_shared<NativeVideoViewState>(&end);
    state->setActive(true);
    // The two points are corners, so the rectangle is 170 - 10 = 160 wide and 110 - 20 = 90 high,
    // the size expected of the item below.
    state->onPlaceholderRect(QRectF(QPointF(10, 20), QPointF(170, 110)));
    NativeVideoViewState::createNativeView(state, &player);
    ASSERT_TRUE(pumpUntil([&] {
        const auto *v = state->viewId() ? end.view(*state->viewId()) : nullptr;
        return v && v->visible;
    }));
    const MpvNativeEnd::View *view = end.view(*state->viewId());
    ASSERT_TRUE(view->item);
    EXPECT_EQ(view->item->player(), static_cast<MediaPlayer *>(end.player(*player.playerId())));
    EXPECT_LT(view->item->z(), 0); // under the program's items
    EXPECT_EQ(QRectF(view->item->position(), view->item->size()), QRectF(10, 20, 160, 90));
    EXPECT_TRUE(view->item->isVisible());

    state->setActive(false);
    ASSERT_TRUE(pumpUntil([&] { return !view->item->isVisible(); }));
    // Taken before dispose: the guarded pointer turns null when the item is destroyed, so the wait
    // does not have to read the view record again.
    QPointer<MpvVideoItem> item = view->item;
    state->dispose();
    ASSERT_TRUE(pumpUntil([&] { return item.isNull(); }));
    player.dispose();
    EXPECT_TRUE(pumpUntil([&] { return end.playerCount() == 0; }));
}

} // namespace
} // namespace telvora::test

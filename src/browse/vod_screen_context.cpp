/*
 * Carries start positions through QML's untyped values and builds the player view for a single
 * film or episode.
 */
#include "browse/vod_screen_context.h"

#include "shell/ui/notice_center.h"

namespace telvora {

std::optional<qint64> startFromVariant(const QVariant &value)
{
    bool ok = false;
    const qint64 micros = value.toLongLong(&ok);
    // A null value can still convert to 0 with ok set, so it is ruled out separately. 0 itself is
    // a valid start, while text such as "abc" gives none.
    return value.isValid() && !value.isNull() && ok ? std::optional<qint64>(micros) : std::nullopt;
}

QVariant startToVariant(std::optional<qint64> startMicros)
{
    return startMicros ? QVariant::fromValue(*startMicros) : QVariant();
}

PlayerView pagePlayerView(const QString &title, const QString &url, QPointer<VodScreenContext> context,
                          QObject *fullscreenRequest)
{
    PlayerView view;
    view.channel = {title, url};
    view.onChannelSelected = [](const PlayerChannel &) {};
    view.channelList = std::make_shared<const QList<PlayerChannel>>();
    // The guarded pointer is copied into the callback, so a view that outlives its context does
    // nothing on back.
    const auto leave = [context] {
        if (context)
            context->leavePage();
    };
    view.onBack = leave;
    view.onExitFullscreen = leave;
    view.autoHideControls = true;
    view.fullscreenRequest = fullscreenRequest;
    return view;
}

void VodScreenContext::showNotice(const QString &text, int durationMs)
{
    notices().show(text, durationMs, true);
}

} // namespace telvora

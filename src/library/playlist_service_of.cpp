#include "library/playlist_service_of.h"

#include "library/channels_holder.h"
#include "shell/app.h"

namespace telvora {

PlaylistService *playlistServiceOf(const QObject *screenContext)
{
    // Every screen shares the one root state; the context only says a screen is asking.
    Q_UNUSED(screenContext);
    const App *app = App::instance();
    const QObject *root = app ? app->root() : nullptr;
    if (!root)
        return nullptr;
    auto *holder = qobject_cast<ChannelsHolder *>(root->property("channels").value<QObject *>());
    return holder ? &holder->service() : nullptr;
}

} // namespace telvora

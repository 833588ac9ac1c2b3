/*
 * Opens the page of a channel and keeps track of the channel playing there. The play flow chooses
 * the page from the origin and the TV flag, records the play, builds the route and pushes it. On
 * the page, the current channel starts as the route's and then moves through switchTo(). The index
 * and the favourite mark are computed on each read, so the signals must announce every change they
 * depend on.
 */
#include "browse/channel_page_states.h"

#include "base/platform_services.h"
#include "shell/focus/focus_keeper.h"
#include "shell/qml_modules.h"


namespace telvora {

QUrl compactChannelPageScreen()
{
    return qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("CompactChannelPage.qml"));
}

QUrl liveChannelPageScreen()
{
    return qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("LiveChannelPage.qml"));
}

RouteSpec channelPageRoute(ChannelsHolder &holder, const ChannelPageOpening &opening, const ChannelPtr &channel,
                           const CatalogueListPtr<Channel> &list, int tab)
{
    RouteSpec spec;
    spec.screen = opening.compactPage ? compactChannelPageScreen() : liveChannelPageScreen();
    spec.kind = opening.routeKind;
    spec.arguments = {{QStringLiteral("channel"), QVariant::fromValue(channel)},
                      {QStringLiteral("channelList"), QVariant::fromValue(list ? list : emptyCatalogueList<Channel>())}};
    if (!opening.compactPage) {
        spec.arguments.insert(QStringLiteral("tab"), tab);
        spec.arguments.insert(QStringLiteral("openedByTouch"), openedByTouch());
    }
    spec.pageProperties = {{QStringLiteral("channels"), QVariant::fromValue<QObject *>(&holder)}};
    return spec;
}

Route *playChannelFromPage(Navigator &navigator, ChannelsHolder &holder, ChannelPageOrigin origin,
                           const ChannelPtr &channel, const CatalogueListPtr<Channel> &list, int tab)
{
    // The page states hand over the result of tryAt() unchecked, so a missing row ends here,
    // before anything is recorded or pushed.
    if (!channel)
        return nullptr;
    const ChannelPageOpening opening = channelPageOpening(origin, deviceFlags().isTvDevice);
    if (opening.dropTextFocus)
        dropTextFocus();
    holder.recordChannelPlayed(*channel);
    RouteSpec spec = channelPageRoute(holder, opening, channel, list, tab);
    // The live channel page stays inside the home frame under the tab it was opened from.
    if (!opening.compactPage && tab >= 0)
        spec = navigator.framed(std::move(spec), tab);
    // The list page passes no tab and gets the default 0, so a live page opened from it is framed
    // under tab 0; a negative tab pushes the live page unframed.
    return navigator.pushRoute(std::move(spec));
}

// ---- PlayingChannelState

void PlayingChannelState::setChannels(ChannelsHolder *holder)
{
    // The mark is announced on every holder notification without comparing, since a favourite can
    // change while the channel stays the same.
    if (!followChannelsHolder(this, m_holder, holder, [this] {
            refresh(false);
            emit favoriteMarkChanged();
        }))
        return;
    emit inputsChanged();
    refresh(true);
}

void PlayingChannelState::setInitialChannel(const QVariant &channel)
{
    // A variant that holds no channel gives a null pointer, which clears the current channel
    // below.
    m_initial = channel.value<ChannelPtr>();
    emit inputsChanged();
    // Setting this again discards an earlier switch: with B playing, setting A makes A current. No
    // play is recorded here, because whoever opens the page has recorded it already.
    if (m_current != m_initial) {
        m_current = m_initial;
        emit currentChanged();
        emit currentIndexChanged();
    }
    refresh(true);
}

void PlayingChannelState::setChannelList(const QVariant &list)
{
    m_argumentList = list.value<CatalogueListPtr<Channel>>();
    emit inputsChanged();
    // The same channel can sit at another row of the new list, for example 4 before and 0 now, so
    // the index is announced although the channel did not change.
    emit currentIndexChanged();
    refresh(true);
}

CatalogueListPtr<Channel> PlayingChannelState::argumentList() const
{
    return m_argumentList ? m_argumentList : emptyCatalogueList<Channel>();
}

int PlayingChannelState::currentIndex() const
{
    // Goes through the virtual zapList(), so a page that zaps through its own panel gets the row
    // in that panel.
    return channelRowIn(zapList(), m_current);
}

void PlayingChannelState::switchTo(const ChannelPtr &channel)
{
    if (!channel)
        return;
    // Choosing the channel that already plays sends no signals but is still recorded as a play
    // below.
    if (channel != m_current) {
        m_current = channel;
        emit currentChanged();
        emit currentIndexChanged();
    }
    if (m_holder)
        m_holder->recordChannelPlayed(*channel);
}

bool PlayingChannelState::currentIsFavorite() const
{
    return m_current && m_holder && m_holder->state().favouriteUrls->contains(m_current->url());
}

void PlayingChannelState::toggleCurrentFavorite()
{
    // Sends no signal itself; the callback given in setChannels() announces the new mark when the
    // holder reports its change.
    if (m_current && m_holder)
        m_holder->toggleFavoriteChannel(*m_current);
}

} // namespace telvora

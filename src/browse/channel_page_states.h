#pragma once
// What the pages that list the channels of one entry and the pages that play a channel outside
// the wide live browser share: the play flow that opens a channel's page, and the playing
// channel of the two channel pages. Each page's state has a header of its own; lists reach QML
// as models reading their rows on demand.

#include "browse/live_browse.h"
#include "browse/live_home_screen_state.h"
#include "catalogue/catalogue_list_model.h"
#include "library/channels_holder.h"
#include "shell/navigation/navigator.h"
#include "shell/ui/fullscreen_request.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace telvora {

QUrl compactChannelPageScreen();
QUrl liveChannelPageScreen();

// The play flow of the list and category pages: the focus leaves any text field (list page
// only), the channel is recorded as played without waiting, and its page is pushed with the
// channel and the list it was tapped in ("channel", "channelList"; the live channel page also
// "tab" and "openedByTouch") and the holder as the page's "channels".
Route *playChannelFromPage(Navigator &navigator, ChannelsHolder &holder, ChannelPageOrigin origin,
                           const ChannelPtr &channel, const CatalogueListPtr<Channel> &list, int tab = 0);
// The page that flow pushes, for callers that record the play themselves.
RouteSpec channelPageRoute(ChannelsHolder &holder, const ChannelPageOpening &opening, const ChannelPtr &channel,
                           const CatalogueListPtr<Channel> &list, int tab = 0);

// What both channel pages share: the playing channel and the switch to another one.
class PlayingChannelState : public QObject {
    Q_OBJECT
    Q_PROPERTY(telvora::ChannelsHolder *channels READ channels WRITE setChannels NOTIFY inputsChanged)
    // The route's ChannelPtr and channel list.
    Q_PROPERTY(QVariant initialChannel READ initialChannel WRITE setInitialChannel NOTIFY inputsChanged)
    Q_PROPERTY(QVariant channelList READ channelListArgument WRITE setChannelList NOTIFY inputsChanged)
    Q_PROPERTY(telvora::ShownChannel current READ shownCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY currentChanged)
    // Where the current channel is in the player's zapping list, -1 when absent.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    // The player's star: whether the current channel is a favourite.
    Q_PROPERTY(bool currentIsFavorite READ currentIsFavorite NOTIFY favoriteMarkChanged)

public:
    explicit PlayingChannelState(QObject *parent = nullptr) : QObject(parent)
    {
        connect(this, &PlayingChannelState::currentChanged, this, &PlayingChannelState::favoriteMarkChanged);
    }

    ChannelsHolder *channels() const { return m_holder; }
    void setChannels(ChannelsHolder *holder);
    QVariant initialChannel() const { return QVariant::fromValue(m_initial); }
    void setInitialChannel(const QVariant &channel);
    QVariant channelListArgument() const { return QVariant::fromValue(m_argumentList); }
    void setChannelList(const QVariant &list);

    const ChannelPtr &current() const { return m_current; }
    ShownChannel shownCurrent() const { return ShownChannel(m_current); }
    QString currentUrl() const { return m_current ? m_current->url() : QString(); }
    // The list given by the route; the empty list without one.
    CatalogueListPtr<Channel> argumentList() const;
    // The list the player zaps through: the route's, or the live page's panel.
    virtual CatalogueListPtr<Channel> zapList() const { return argumentList(); }
    int currentIndex() const;

    // Another channel plays; it is recorded as played without waiting.
    virtual void switchTo(const ChannelPtr &channel);

    bool currentIsFavorite() const;
    // The player's star: the current channel joins or leaves the favourites.
    Q_INVOKABLE void toggleCurrentFavorite();

signals:
    void inputsChanged();
    void currentChanged();
    void currentIndexChanged();
    void favoriteMarkChanged();

protected:
    // A new holder state, or (forced) a new argument.
    virtual void refresh(bool force) { Q_UNUSED(force); }
    ChannelPtr m_current;
    ChannelPtr m_initial;
    CatalogueListPtr<Channel> m_argumentList;
    QPointer<ChannelsHolder> m_holder;
};

} // namespace telvora

#pragma once
// The states of the pages that list the channels of one entry and of the pages that play a
// channel outside the wide live browser: the channel list page (compact layout), the category
// page (inside the home frame), the live channel page (a channel beside its category's list)
// and the compact channel page. Lists reach QML as models reading their rows on demand.

#include "browse/live_browse.h"
#include "browse/live_home_screen_state.h"
#include "catalogue/catalogue_list_model.h"
#include "library/channels_holder.h"
#include "shell/navigation/navigator.h"
#include "shell/ui/display_elements.h"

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

class CompactChannelPageState : public PlayingChannelState {
    Q_OBJECT
    QML_ELEMENT
    // The route's list, the player's zapping list.
    Q_PROPERTY(telvora::CatalogueListModel *channelModel READ channelModel NOTIFY listChanged)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY listChanged)
    // The rows of the player's full-screen channel panel: the current channel's category, else
    // the route's list; and the current channel's row there.
    Q_PROPERTY(telvora::CatalogueListModel *panelChannels READ panelChannels NOTIFY panelChanged)
    Q_PROPERTY(int panelCurrentIndex READ panelCurrentIndex NOTIFY panelChanged)
public:
    explicit CompactChannelPageState(QObject *parent = nullptr);
    CatalogueListModel *channelModel() const { return m_model; }
    int channelCount() const { return int(argumentList()->length()); }
    CatalogueListPtr<Channel> panelList() const { return m_panelList ? m_panelList : emptyCatalogueList<Channel>(); }
    CatalogueListModel *panelChannels() const { return m_panelModel; }
    int panelCurrentIndex() const;
    // A row of the route's list (the player's zapping list).
    Q_INVOKABLE void switchToRow(int row);
    // A row of the player's channel panel.
    Q_INVOKABLE void switchToPanelRow(int row);

signals:
    void listChanged();
    void panelChanged();

protected:
    void refresh(bool force) override;

private:
    void refreshPanel();

    CatalogueListPtr<Channel> m_shown;
    QPointer<CatalogueListModel> m_model;
    CatalogueListPtr<Channel> m_panelList;
    QPointer<CatalogueListModel> m_panelModel;
};

class LiveChannelPageState : public PlayingChannelState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool openedByTouch READ openedByTouchArgument WRITE setOpenedByTouch NOTIFY inputsChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    Q_PROPERTY(double panelWidth READ panelWidth NOTIFY layoutChanged)
    // The player column's content: the rest, at most 1000 wide.
    Q_PROPERTY(double playerContentWidth READ playerContentWidth NOTIFY layoutChanged)
    // The channels of the current channel's category, else the route's list.
    Q_PROPERTY(telvora::CatalogueListModel *panelChannels READ panelChannels NOTIFY panelChanged)
    Q_PROPERTY(int panelCount READ panelCount NOTIFY panelChanged)
    // A new value asks for a new list positioned at initialOffset.
    Q_PROPERTY(int positionEpoch READ positionEpoch NOTIFY positionReset)
    Q_PROPERTY(double initialOffset READ initialOffset NOTIFY positionReset)
    Q_PROPERTY(telvora::FullscreenRequest *fullscreenRequest READ fullscreenRequest CONSTANT)

public:
    explicit LiveChannelPageState(QObject *parent = nullptr);

    bool openedByTouchArgument() const { return m_openedByTouch; }
    void setOpenedByTouch(bool touched);
    double availableWidth() const { return m_width; }
    void setAvailableWidth(double width);
    double panelWidth() const { return sidePanelWidth(m_width, kLiveChannelPanelFactor); }
    double playerContentWidth() const;
    CatalogueListPtr<Channel> panelList() const { return m_panelList ? m_panelList : emptyCatalogueList<Channel>(); }
    CatalogueListPtr<Channel> zapList() const override { return panelList(); }
    CatalogueListModel *panelChannels() const { return m_panelModel; }
    int panelCount() const { return int(panelList()->length()); }
    int positionEpoch() const { return m_positionEpoch; }
    double initialOffset() const { return m_initialOffset; }
    FullscreenRequest *fullscreenRequest() const { return m_fullscreenRequest; }

    // When the page was opened by a touch, the player goes full screen once shown.
    Q_INVOKABLE void start();
    // A row of the panel: the switch, then full screen after a touch.
    Q_INVOKABLE void tapRow(int row);
    // The player chose or zapped to a row of its list (the panel's).
    Q_INVOKABLE void switchToRow(int row);
    // Another category starts a new list positioned on the channel; the same keeps the scroll.
    void switchTo(const ChannelPtr &channel) override;

signals:
    void layoutChanged();
    void panelChanged();
    void positionReset();

protected:
    void refresh(bool force) override;

private:
    // A new argument before the first switch positions the list again: QML sets the page's
    // properties in any order.
    void rebuildPanel(bool argumentsChanged);
    void resetPosition();

    bool m_openedByTouch = false;
    double m_width = 0;
    CatalogueListPtr<Channel> m_panelList;
    QPointer<CatalogueListModel> m_panelModel;
    std::optional<ChannelsBrowseFields> m_seen;
    // The usage the panel is ranked by, taken when the list is positioned: a switch within the
    // category keeps the rows (and the player's zapping order) where they were.
    UsageMapPtr m_rankUsage;
    int m_positionEpoch = 0;
    double m_initialOffset = 0;
    bool m_positioned = false;
    bool m_switched = false;
    bool m_switching = false;
    FullscreenRequest *m_fullscreenRequest;
};

// The channel list of the compact layout: all channels (filtered by the chips), the favourites,
// the recents or one category.
class ChannelListPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::ChannelsHolder *channels READ channels WRITE setChannels NOTIFY inputsChanged)
    // Empty for "All channels".
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY inputsChanged)
    Q_PROPERTY(bool favorites READ favorites WRITE setFavorites NOTIFY inputsChanged)
    Q_PROPERTY(bool recents READ recents WRITE setRecents NOTIFY inputsChanged)
    Q_PROPERTY(telvora::CatalogueListModel *channelModel READ channelModel NOTIFY listChanged)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY listChanged)
    Q_PROPERTY(bool gridView READ gridView NOTIFY stateChanged)
    Q_PROPERTY(bool chipsShown READ chipsShown NOTIFY inputsChanged)
    Q_PROPERTY(QStringList chips READ chips NOTIFY stateChanged)
    // The chosen chip; empty for "All".
    Q_PROPERTY(QString filter READ filter NOTIFY stateChanged)
    Q_PROPERTY(QString playlistsLabel READ playlistsLabel NOTIFY stateChanged)

public:
    explicit ChannelListPageState(QObject *parent = nullptr) : QObject(parent) {}

    ChannelsHolder *channels() const { return m_holder; }
    void setChannels(ChannelsHolder *holder);
    QString category() const { return m_category.value_or(QString()); }
    void setCategory(const QString &category);
    bool favorites() const { return m_favorites; }
    void setFavorites(bool favorites);
    bool recents() const { return m_recents; }
    void setRecents(bool recents);

    CatalogueListPtr<Channel> channelList() const { return m_list ? m_list : emptyCatalogueList<Channel>(); }
    CatalogueListModel *channelModel() const { return m_model; }
    int channelCount() const { return int(channelList()->length()); }
    bool gridView() const { return m_holder && m_holder->state().gridView; }
    bool chipsShown() const { return !m_favorites && !m_recents; }
    QStringList chips() const;
    QString filter() const { return m_holder ? m_holder->state().selectedCategory.value_or(QString()) : QString(); }
    QString playlistsLabel() const { return m_holder ? m_holder->state().playlistsLabel() : QString(); }

    // Without a flag the page's category (none for all) becomes the chips' filter.
    Q_INVOKABLE void start();
    // "Favorites", "Recently watched", the category, or the count in words of the visible
    // channels. Once started the chips decide: the chosen chip's category, or the count for
    // "All" (a title naming another category than the one shown would mislead).
    Q_INVOKABLE QString title(const QString &language) const;
    // The "All" chip (an empty name) or a category chip.
    Q_INVOKABLE void chooseChip(const QString &category);
    Q_INVOKABLE void setGridLayout(bool grid);
    Q_INVOKABLE void play(int row, telvora::Navigator *navigator);

signals:
    void inputsChanged();
    void listChanged();
    void stateChanged();

private:
    void refresh();

    QPointer<ChannelsHolder> m_holder;
    std::optional<QString> m_category;
    bool m_started = false;
    bool m_favorites = false;
    bool m_recents = false;
    CatalogueListPtr<Channel> m_list;
    QPointer<CatalogueListModel> m_model;
};

// The channels of one category inside the home frame under a given tab.
class ChannelCategoryPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::ChannelsHolder *channels READ channels WRITE setChannels NOTIFY inputsChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY inputsChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY inputsChanged)
    Q_PROPERTY(telvora::CatalogueListModel *channelModel READ channelModel NOTIFY listChanged)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY listChanged)

public:
    explicit ChannelCategoryPageState(QObject *parent = nullptr) : QObject(parent) {}

    ChannelsHolder *channels() const { return m_holder; }
    void setChannels(ChannelsHolder *holder);
    QString category() const { return m_category; }
    void setCategory(const QString &category);
    int tab() const { return m_tab; }
    void setTab(int tab);

    CatalogueListPtr<Channel> channelList() const { return m_list ? m_list : emptyCatalogueList<Channel>(); }
    CatalogueListModel *channelModel() const { return m_model; }
    int channelCount() const { return int(channelList()->length()); }

    Q_INVOKABLE void play(int row, telvora::Navigator *navigator);

signals:
    void inputsChanged();
    void listChanged();

private:
    void refresh(bool force);

    QPointer<ChannelsHolder> m_holder;
    QString m_category;
    int m_tab = 0;
    CatalogueListPtr<Channel> m_list;
    QPointer<CatalogueListModel> m_model;
    std::optional<ChannelsBrowseFields> m_seen;
};

} // namespace telvora

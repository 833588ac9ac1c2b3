#pragma once
// The state of the live home screen (route "/categories"): which face it shows, what the wide
// layout's category pane has chosen and which channel plays in its preview, and the lists and
// counts its panes show. The screen creates it and gives it the channels holder; the QML lays
// it out. Lists reach QML as models reading their rows on demand.

#include "browse/live_browse.h"
#include "browse/live_category_list_model.h"
#include "catalogue/catalogue_list_model.h"
#include "catalogue/channel_item.h"
#include "library/channels_holder.h"
#include "player/player_controls.h"
#include "shell/ui/fullscreen_request.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

// The fields of a channel a screen shows beside its player.
class ShownChannel {
    Q_GADGET
    QML_VALUE_TYPE(shownChannel)
    Q_PROPERTY(bool present READ present)
    Q_PROPERTY(QString url READ url)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(bool hasCategory READ hasCategory)
    Q_PROPERTY(QString category READ category)
    Q_PROPERTY(QString logo READ logo)
    Q_PROPERTY(QString source READ source)
    // The channel as the channel elements and programme views take it.
    Q_PROPERTY(telvora::ChannelItem item READ item)
public:
    ShownChannel() = default;
    explicit ShownChannel(ChannelPtr channel) : m_channel(std::move(channel)) {}
    const ChannelPtr &channel() const { return m_channel; }
    bool present() const { return bool(m_channel); }
    QString url() const { return m_channel ? m_channel->url() : QString(); }
    QString name() const { return m_channel ? m_channel->name() : QString(); }
    QString displayName() const { return m_channel ? m_channel->displayName() : QString(); }
    // A non-empty category.
    bool hasCategory() const { return m_channel && m_channel->category() && !m_channel->category()->isEmpty(); }
    QString category() const { return m_channel ? m_channel->category().value_or(QString()) : QString(); }
    QString logo() const { return m_channel ? m_channel->logo().value_or(QString()) : QString(); }
    QString source() const { return m_channel ? m_channel->source().value_or(QString()) : QString(); }
    ChannelItem item() const { return ChannelItem(m_channel); }

private:
    ChannelPtr m_channel;
};

class LiveHomeScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::ChannelsHolder *channels READ channels WRITE setChannels NOTIFY inputsChanged)
    // The screen's route and navigator: a back request on the wide layout takes the back step
    // first (the root screen's back guard).
    Q_PROPERTY(telvora::Route *route READ route WRITE setRoute NOTIFY inputsChanged)
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
    // The width the screen's body may use, in logical pixels.
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    // "empty" (no channel at all), "downloading" (no channel while an active playlist's are
    // being downloaded again), "compact" (narrower than 600) or "browser".
    Q_PROPERTY(QString face READ face NOTIFY faceChanged)
    Q_PROPERTY(double categoryPaneWidth READ categoryPaneWidth NOTIFY layoutChanged)
    // 0 without a selection.
    Q_PROPERTY(double channelPaneWidth READ channelPaneWidth NOTIFY layoutChanged)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY layoutChanged)

    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    // "all", "favorites", "recent", "category"; empty without a selection.
    Q_PROPERTY(QString selectionKind READ selectionKind NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionCategory READ selectionCategory NOTIFY selectionChanged)
    // The channel pane's identity: another selection gives a fresh pane.
    Q_PROPERTY(QString selectionKey READ selectionKey NOTIFY selectionChanged)
    // The channels of the selection (the channel pane's rows and the preview's zapping list);
    // null without a selection.
    Q_PROPERTY(telvora::CatalogueListModel *selectionChannels READ selectionChannels NOTIFY selectionChannelsChanged)
    Q_PROPERTY(int selectionChannelCount READ selectionChannelCount NOTIFY selectionChannelsChanged)

    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY channelChanged)
    // Rows compare their URL with currentUrl, so only the rows whose mark changes are redrawn.
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY channelChanged)
    Q_PROPERTY(telvora::ShownChannel channel READ shownChannel NOTIFY channelChanged)
    // Where the channel is in the selection's list (the preview's zapping list), -1 when absent.
    Q_PROPERTY(int currentChannelIndex READ currentChannelIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(telvora::FullscreenRequest *fullscreenRequest READ fullscreenRequest CONSTANT)
    // The rows of the player's full-screen channel panel (the channels of the playing channel's
    // category, else the selection's) and the playing channel's row there, -1 when absent.
    Q_PROPERTY(telvora::CatalogueListModel *panelChannels READ panelChannels NOTIFY panelChanged)
    Q_PROPERTY(int panelCurrentIndex READ panelCurrentIndex NOTIFY panelChanged)
    // The preview's player: in full screen a back request meets its back rule first.
    Q_PROPERTY(telvora::PlayerControls *previewControls READ previewControls WRITE setPreviewControls NOTIFY inputsChanged)
    // The preview player's star: whether the channel is a favourite.
    Q_PROPERTY(bool channelIsFavorite READ channelIsFavorite NOTIFY favoriteMarkChanged)

    Q_PROPERTY(int visibleChannelCount READ visibleChannelCount NOTIFY browseChanged)
    Q_PROPERTY(int favoriteCount READ favoriteCount NOTIFY browseChanged)
    Q_PROPERTY(int recentCount READ recentCount NOTIFY browseChanged)
    Q_PROPERTY(QString playlistsLabel READ playlistsLabel NOTIFY browseChanged)
    Q_PROPERTY(telvora::LiveCategoryListModel *categories READ categories CONSTANT)

public:
    explicit LiveHomeScreenState(QObject *parent = nullptr);
    ~LiveHomeScreenState() override;

    ChannelsHolder *channels() const { return m_holder; }
    void setChannels(ChannelsHolder *holder);
    Route *route() const { return m_route; }
    void setRoute(Route *route);
    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    double availableWidth() const { return m_width; }
    void setAvailableWidth(double width);
    QString face() const;
    bool compact() const;
    double categoryPaneWidth() const { return widths().categoryPane; }
    double channelPaneWidth() const { return widths().channelPane; }
    double contentWidth() const { return widths().content; }

    const std::optional<LiveBrowseSelection> &selection() const { return m_selection; }
    bool hasSelection() const { return m_selection.has_value(); }
    QString selectionKind() const;
    QString selectionCategory() const;
    QString selectionKey() const;
    // The channels of the selection; the empty list without one.
    CatalogueListPtr<Channel> selectionList() const;
    CatalogueListModel *selectionChannels() const { return m_selectionModel; }
    int selectionChannelCount() const;

    const ChannelPtr &selectedChannel() const { return m_channel; }
    bool hasChannel() const { return bool(m_channel); }
    QString currentUrl() const { return m_channel ? m_channel->url() : QString(); }
    ShownChannel shownChannel() const { return ShownChannel(m_channel); }
    int currentChannelIndex() const;
    FullscreenRequest *fullscreenRequest() const { return m_fullscreenRequest; }
    PlayerControls *previewControls() const { return m_previewControls; }
    void setPreviewControls(PlayerControls *controls);
    CatalogueListPtr<Channel> panelList() const { return m_panelList ? m_panelList : emptyCatalogueList<Channel>(); }
    CatalogueListModel *panelChannels() const { return m_panelModel; }
    int panelCurrentIndex() const;
    bool channelIsFavorite() const;

    int visibleChannelCount() const { return m_visibleCount; }
    int favoriteCount() const { return m_favoriteCount; }
    int recentCount() const { return m_recentCount; }
    QString playlistsLabel() const { return m_playlistsLabel; }
    LiveCategoryListModel *categories() const { return m_categories; }

    // A row of the category pane: the selection changes, the channel stays; a category counts
    // one use of it.
    void chooseSelection(const LiveBrowseSelection &selection);
    // A row of the channel pane: it plays in the preview, is recorded as played (not waited
    // for) and, after a touch, asks the player for full screen.
    void tapChannel(const ChannelPtr &channel);
    // The preview player chose another channel.
    void playerChannelSelected(const ChannelPtr &channel);
    // The user changed channel inside the player: the panes follow its category.
    void zapTo(const ChannelPtr &channel);

    Q_INVOKABLE void chooseAll() { chooseSelection(LiveBrowseSelection::all()); }
    Q_INVOKABLE void chooseFavorites() { chooseSelection({BrowseKind::favorites, std::nullopt}); }
    Q_INVOKABLE void chooseRecent() { chooseSelection({BrowseKind::recent, std::nullopt}); }
    Q_INVOKABLE void chooseCategory(const QString &category) { chooseSelection(LiveBrowseSelection::ofCategory(category)); }
    // Rows of selectionChannels; nothing for a row that cannot be read.
    Q_INVOKABLE void tapChannelAt(int row);
    Q_INVOKABLE void playerChannelSelectedAt(int row);
    Q_INVOKABLE void zapToRow(int row);
    // A row of the player's channel panel.
    Q_INVOKABLE void zapToPanelRow(int row);
    // The preview player's star: the channel joins or leaves the favourites.
    Q_INVOKABLE void toggleChannelFavorite();
    // An entry of the compact category list pushes its channel list page: kind "all",
    // "favorites", "recent" or "category" (with its name).
    Q_INVOKABLE void openListPage(const QString &kind, const QString &category, telvora::Navigator *navigator);

    // The wide layout's back step: clears the channel, else the selection; false when neither
    // was there.
    Q_INVOKABLE bool handleBack();
    // Escape (a key-down while the screen's route is current): the back step on the wide
    // layout, never taken on the compact one.
    Q_INVOKABLE bool handleEscape();
    // Once after the first frame: the usage recorded on other screens.
    Q_INVOKABLE void refreshUsage();

    // The count in words in a language ("en" or "fr"); bindings pass App.language.
    Q_INVOKABLE QString channelCountText(int count, const QString &language) const;

signals:
    void inputsChanged();
    void layoutChanged();
    void faceChanged();
    void selectionChanged();
    void selectionChannelsChanged();
    void channelChanged();
    void browseChanged();
    void currentIndexChanged();
    void favoriteMarkChanged();
    void panelChanged();
    // A selection or a channel appeared: the browser scrolls to its end after the next frame.
    void scrollToEndRequested();

private:
    LiveBrowserWidths widths() const;
    void onHolderChanged();
    void rebuildBrowse(const ChannelsState &state);
    void refreshSelectionChannels();
    void refreshPanel();
    void setSelection(const std::optional<LiveBrowseSelection> &selection);
    void setChannel(const ChannelPtr &channel);
    void clearSelectionAndChannel();
    ChannelPtr selectionRow(int row) const;
    void recordPlayed(const ChannelPtr &channel);
    // Notifies what follows from a change of the face's inputs.
    void updateFace(const QString &before);
    void installBackGuard();

    QPointer<ChannelsHolder> m_holder;
    QPointer<Route> m_route;
    QPointer<Navigator> m_navigator;
    std::optional<ChannelsState> m_seen;
    double m_width = 0;
    std::optional<LiveBrowseSelection> m_selection;
    ChannelPtr m_channel;
    CatalogueListPtr<Channel> m_selectionList;
    QPointer<CatalogueListModel> m_selectionModel;
    CatalogueListPtr<Channel> m_panelList;
    QPointer<CatalogueListModel> m_panelModel;
    QPointer<PlayerControls> m_previewControls;
    // The usage the selection's channels are ranked by: taken when the selection is chosen and
    // at the usage refresh, so that playing a channel does not reorder the list it was played
    // from (nor the player's zapping order).
    UsageMapPtr m_rankUsage;
    FullscreenRequest *m_fullscreenRequest;
    LiveCategoryListModel *m_categories;
    int m_visibleCount = 0;
    int m_favoriteCount = 0;
    int m_recentCount = 0;
    bool m_empty = true;
    bool m_downloading = false;
    QString m_playlistsLabel;
};

} // namespace telvora

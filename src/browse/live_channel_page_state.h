#pragma once
// The live channel page: a channel beside its category's list, outside the wide live browser.

#include "browse/channel_page_states.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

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

} // namespace telvora

#pragma once
// The compact channel page: a channel in its player, zapping through the list it was opened in.

#include "browse/channel_page_states.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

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

} // namespace telvora

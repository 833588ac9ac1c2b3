#pragma once
// The channel list page of the compact layout.

#include "browse/channel_page_states.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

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

} // namespace telvora

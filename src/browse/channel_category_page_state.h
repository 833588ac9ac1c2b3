/*
 * Takes the holder, category and tab as inputs from QML and gives back a model and a count. Inputs
 * and results have separate signals, so a new tab does not make the views read the list again.
 */
#pragma once
// A category's channels inside the home frame.

#include "browse/channel_page_states.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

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

    // Falls back to the shared empty list before the first refresh, so channelCount() and play()
    // can use the result without a null check.
    CatalogueListPtr<Channel> channelList() const { return m_list ? m_list : emptyCatalogueList<Channel>(); }
    CatalogueListModel *channelModel() const { return m_model; }
    int channelCount() const { return int(channelList()->length()); }

    Q_INVOKABLE void play(int row, telvora::Navigator *navigator);

signals:
    void inputsChanged();
    void listChanged();

private:
    void refresh(bool force);

    // Becomes null by itself when the holder is destroyed, which is why the methods test it before
    // use.
    QPointer<ChannelsHolder> m_holder;
    QString m_category;
    int m_tab = 0;
    CatalogueListPtr<Channel> m_list;
    QPointer<CatalogueListModel> m_model;
    // The browse fields at the last refresh that got past the check; unset until then, so the
    // first refresh is not skipped.
    std::optional<ChannelsBrowseFields> m_seen;
};

} // namespace telvora

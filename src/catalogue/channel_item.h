#pragma once
// One channel as a QML value: what the channel tiles and rows draw, and the record itself for
// the C++ parts they hand it to (the programme views). A copy shares the record.

#include "catalogue/records.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace telvora {

class ChannelItem {
    Q_GADGET
    QML_VALUE_TYPE(channelItem)
    // False for the empty value (no channel, or a row that could not be read).
    Q_PROPERTY(bool valid READ valid)
    Q_PROPERTY(QString name READ name)
    // The name without its country tags.
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QString url READ url)
    // Absent optional texts read as empty texts.
    Q_PROPERTY(QString logo READ logo)
    Q_PROPERTY(QString category READ category)
    // The playlist a merged catalogue's channel comes from.
    Q_PROPERTY(QString source READ source)

public:
    ChannelItem() = default;
    explicit ChannelItem(ChannelPtr channel) : m_channel(std::move(channel)) {}

    const ChannelPtr &channel() const { return m_channel; }
    bool valid() const { return m_channel != nullptr; }
    QString name() const { return m_channel ? m_channel->name() : QString(); }
    QString displayName() const { return m_channel ? m_channel->displayName() : QString(); }
    QString url() const { return m_channel ? m_channel->url() : QString(); }
    QString logo() const { return m_channel ? m_channel->logo().value_or(QString()) : QString(); }
    QString category() const { return m_channel ? m_channel->category().value_or(QString()) : QString(); }
    QString source() const { return m_channel ? m_channel->source().value_or(QString()) : QString(); }

    // The same record.
    bool operator==(const ChannelItem &other) const { return m_channel == other.m_channel; }

private:
    ChannelPtr m_channel;
};

} // namespace telvora

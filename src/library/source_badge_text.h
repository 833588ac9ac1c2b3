#pragma once
// The text of the source-playlist badge beside a channel, told only when it changes (not on
// every change of the channels state).

#include "library/channels_holder.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace telvora {

class SourceBadgeText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // None: no badge.
    Q_PROPERTY(telvora::ChannelsHolder *holder READ holder WRITE setHolder NOTIFY holderChanged)
    // The channel's source playlist id ("" for none).
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY sourceIdChanged)
    // "" for no badge.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    using QObject::QObject;

    ChannelsHolder *holder() const { return m_holder; }
    void setHolder(ChannelsHolder *holder);
    QString sourceId() const { return m_sourceId; }
    void setSourceId(const QString &sourceId);
    QString text() const { return m_text; }

Q_SIGNALS:
    void holderChanged();
    void sourceIdChanged();
    void textChanged();

private:
    void update();

    QPointer<ChannelsHolder> m_holder;
    QMetaObject::Connection m_changed;
    QString m_sourceId;
    QString m_text;
};

} // namespace telvora

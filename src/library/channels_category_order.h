#pragma once
// The category order screen's source for the live categories.

#include "library/category_order_source.h"
#include "library/channels_holder.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// The live categories of the channels holder.
class ChannelsCategoryOrder : public CategoryOrderSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::ChannelsHolder *holder READ holder WRITE setHolder NOTIFY holderChanged)
public:
    explicit ChannelsCategoryOrder(QObject *parent = nullptr);
    ChannelsHolder *holder() const { return m_holder; }
    void setHolder(ChannelsHolder *holder);

    QStringList orderedCategories() const override;
    bool hasStoredOrder() const override;
    void saveCategoryOrder(const QStringList &order) override;

Q_SIGNALS:
    void holderChanged();

private:
    QPointer<ChannelsHolder> m_holder;
    QMetaObject::Connection m_changes;
};


} // namespace telvora

#pragma once
// The live categories as the category lists show them.

#include "library/category_views.h"
#include "library/channels_state.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// The ordered categories of the channels state with their counts, for the category lists. The
// model keeps its rows while the names, the list and the controlled set stay the same.
class LiveCategoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by a screen state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, CountRole };
    Q_ENUM(Role)

    explicit LiveCategoryListModel(QObject *parent = nullptr);

    // True when the rows were replaced.
    bool setSource(const ChannelsState &state);
    int count() const { return rowCount(); }
    QString nameAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // {name, count} of a row; an empty map outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

private:
    KeyListPtr m_names;
    CategoryBrowseFields<Channel> m_fields;
};

} // namespace telvora

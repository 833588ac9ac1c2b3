#pragma once
// A catalogue list of any kind as a list model for the screens. The rows are read on demand
// through the list (a paged list reads its pages as they are shown); a row that cannot be read
// gives empty values, never an exception, and is told once (rowUnreadable), so that the list's
// holder can reopen a list whose generation has gone. The list never changes: a new list needs
// a new model.

#include "catalogue/catalogue_list.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <variant>

namespace telvora {

class CatalogueListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by a holder")
    Q_PROPERTY(int count READ count CONSTANT)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        // The channel's name without its country tags; the name for films and series.
        DisplayNameRole,
        CategoryRole,
        // Channel logo, film poster or series cover.
        ImageRole,
        // The stream url of a channel; empty otherwise.
        UrlRole,
        RatingRole,
        // Milliseconds since the epoch; empty without a time.
        AddedRole,
        SourceRole,
        // A channel list's row as a channelItem; empty otherwise.
        ChannelRole,
    };
    Q_ENUM(Role)

    using AnyList = std::variant<CatalogueListPtr<Channel>, CatalogueListPtr<Film>, CatalogueListPtr<Series>>;

    explicit CatalogueListModel(AnyList list, QObject *parent = nullptr);

    const AnyList &list() const { return m_list; }
    int count() const { return rowCount(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // A row inside the list gave no record; emitted once per model, after the read that found it.
    void rowUnreadable();

private:
    void tellUnreadable() const;

    AnyList m_list;
    mutable bool m_unreadableTold = false;
};

// The model a holder gives for its current list: `current` while it shows that list, else a new
// one owned by `owner` (the replaced one goes once the event loop runs). A new model's unreadable
// row calls `onUnreadable` when given.
template <typename T>
CatalogueListModel *modelOfList(QPointer<CatalogueListModel> &current, const CatalogueListPtr<T> &list, QObject *owner,
                                std::function<void()> onUnreadable = {})
{
    if (current && std::get<CatalogueListPtr<T>>(current->list()) == list)
        return current;
    if (current)
        current->deleteLater();
    current = new CatalogueListModel(list, owner);
    if (onUnreadable)
        QObject::connect(current, &CatalogueListModel::rowUnreadable, owner, std::move(onUnreadable));
    return current;
}

} // namespace telvora

/*
 * Serves the channels state's ordered category names, each with its channel count, as rows for a
 * view. setSource stores a snapshot of the names and the count fields and resets the model only if
 * either differs. The rows then read from that snapshot, and a count is looked up when its role is
 * asked for.
 */
#include "browse/live_category_list_model.h"

namespace telvora {

LiveCategoryListModel::LiveCategoryListModel(QObject *parent) : QAbstractListModel(parent)
{
    // Empty rather than null, because rowCount dereferences the names before the first source
    // arrives.
    m_names = std::make_shared<const QStringList>();
}

bool LiveCategoryListModel::setSource(const ChannelsState &state)
{
    const CategoryBrowseFields<Channel> fields = state.categoryFields();
    const KeyListPtr names = state.orderedCategories();
    // The counts come from the list and its split: the same objects give the same counts.
    const bool sameCounts = fields.list == m_fields.list && fields.controlled == m_fields.controlled;
    if (sameCounts && (names == m_names || *names == *m_names)) {
        // Equal names can arrive in a new object: keeping the newest lets the next comparison
        // succeed by pointer.
        m_names = names;
        m_fields = fields;
        return false;
    }
    // Taken before the swap, since rowCount reads m_names.
    const int before = rowCount();
    beginResetModel();
    m_names = names;
    m_fields = fields;
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
    return true;
}

QString LiveCategoryListModel::nameAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    return m_names->at(row);
}

int LiveCategoryListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_names->size());
}

QVariant LiveCategoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const QString &name = m_names->at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return name;
    case CountRole:
        try {
            return qint64(m_fields.categoryItemCount(name));
        } catch (...) {
            // A count the database could not give shows as none.
            return qint64(0);
        }
    }
    return QVariant();
}

QHash<int, QByteArray> LiveCategoryListModel::roleNames() const
{
    return {{NameRole, "name"}, {CountRole, "count"}};
}

QVariantMap LiveCategoryListModel::get(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const QModelIndex at = index(row);
    return {{QStringLiteral("name"), data(at, NameRole)}, {QStringLiteral("count"), data(at, CountRole)}};
}

} // namespace telvora

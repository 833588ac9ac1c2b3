/*
 * Serves category names, counts and a selection mark to a view. setRows takes all three inputs
 * together and chooses between a model reset and a refresh in place; data() answers from them,
 * calling the count function whenever a count is asked for. The name list is never null, so the
 * other methods use it unchecked.
 */
#include "browse/catalogue_category_rows.h"

namespace telvora {

CatalogueCategoryRows::CatalogueCategoryRows(QObject *parent)
    : QAbstractListModel(parent), m_names(std::make_shared<const QStringList>())
{
}

void CatalogueCategoryRows::setRows(KeyListPtr names, CountOf countOf, std::optional<QString> selected)
{
    if (!names)
        names = std::make_shared<const QStringList>();
    // A different list object with equal names takes the refresh path below, so the view keeps its
    // rows.
    if (names != m_names && *names != *m_names) {
        // Measured before the move, while the old list is still there.
        const bool countChanges = names->size() != m_names->size();
        beginResetModel();
        m_names = std::move(names);
        m_countOf = std::move(countOf);
        m_selected = std::move(selected);
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    m_names = std::move(names);
    m_countOf = std::move(countOf);
    m_selected = std::move(selected);
    // With five names the range is rows 0 to 4; an empty list has no valid range. Names are
    // unchanged here, so their role is left out.
    if (!m_names->isEmpty())
        emit dataChanged(index(0), index(int(m_names->size()) - 1), {CountRole, SelectedRole});
}

QString CatalogueCategoryRows::nameAt(int row) const
{
    return row >= 0 && row < m_names->size() ? m_names->at(row) : QString();
}

int CatalogueCategoryRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names->size());
}

QVariant CatalogueCategoryRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names->size())
        return {};
    const QString &name = m_names->at(index.row());
    switch (role) {
    case NameRole:
    case Qt::DisplayRole: return name;
    case CountRole: return m_countOf ? qlonglong(m_countOf(name)) : 0;
    // An empty optional equals no name, so without a selection no row is marked.
    case SelectedRole: return m_selected == name;
    }
    return {};
}

QHash<int, QByteArray> CatalogueCategoryRows::roleNames() const
{
    return {{NameRole, "name"}, {CountRole, "count"}, {SelectedRole, "selected"}};
}

} // namespace telvora

/*
 * Holds the screen's names in one list and tells views as little as a change allows. A new list
 * that differs by one moved row goes through moveName, the same path a drag takes; other
 * differences reset the model. The grabbed row is remembered by name, so its mark survives moves
 * and resets.
 */
#include "library/category_order_rows.h"

namespace telvora {

CategoryOrderRows::CategoryOrderRows(QObject *parent) : QAbstractListModel(parent) {}

void CategoryOrderRows::setNames(const QStringList &names)
{
    if (names == m_names)
        return;
    if (names.size() == m_names.size()) {
        // One row moved: the first and last places that differ are its old and new places.
        qsizetype a = 0;
        // Equal lists returned above, so both loops meet a difference before they run off an end.
        while (names[a] == m_names[a])
            ++a;
        qsizetype b = names.size() - 1;
        while (names[b] == m_names[b])
            --b;
        // With A B C D becoming B C A D, a is 0 and b is 2: A now stands at b and B C slid up by
        // one, so row 0 moves to 2.
        const bool movedDown = names[b] == m_names[a] && names.mid(a, b - a) == m_names.mid(a + 1, b - a);
        const bool movedUp = names[a] == m_names[b] && names.mid(a + 1, b - a) == m_names.mid(a, b - a);
        if (movedDown || movedUp) {
            moveName(int(movedDown ? a : b), int(movedDown ? b : a));
            return;
        }
    }
    const bool countChanges = names.size() != m_names.size();
    beginResetModel();
    m_names = names;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

bool CategoryOrderRows::moveName(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return false;
    // Qt wants the row to insert before, counted before the move, so moving 0 down to 2 passes 3.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_names.move(from, to);
    endMoveRows();
    // The first row's mark moves with the rows.
    const int low = qMin(from, to);
    if (low == 0)
        emit dataChanged(index(0), index(qMax(from, to)), {FirstRole});
    return true;
}

void CategoryOrderRows::setGrabbed(const QString &name)
{
    if (name == m_grabbed)
        return;
    const qsizetype before = m_names.indexOf(m_grabbed);
    const qsizetype after = m_names.indexOf(name);
    m_grabbed = name;
    for (qsizetype row : {before, after}) {
        if (row >= 0)
            emit dataChanged(index(int(row)), index(int(row)), {GrabbedRole});
    }
}

int CategoryOrderRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant CategoryOrderRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const QString &name = m_names[index.row()];
    switch (role) {
    case NameRole:
    case Qt::DisplayRole: return name;
    // An empty m_grabbed means no grab, so a category with an empty name is not marked.
    case GrabbedRole: return !m_grabbed.isEmpty() && name == m_grabbed;
    case FirstRole: return index.row() == 0;
    }
    return {};
}

QHash<int, QByteArray> CategoryOrderRows::roleNames() const
{
    return {{NameRole, "name"}, {GrabbedRole, "grabbed"}, {FirstRole, "first"}};
}

} // namespace telvora

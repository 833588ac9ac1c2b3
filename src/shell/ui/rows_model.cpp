/*
 * Serves rows of a gadget type as a Qt list model by reflection. Property i of the gadget becomes
 * role Qt::UserRole + 1 + i, and the key and change checks read values through the same mapping.
 * The rows themselves live in the subclass, reached through size() and rowAt().
 */
#include "shell/ui/rows_model.h"

#include <QMetaProperty>

namespace telvora {

RowsModel::RowsModel(const QMetaObject &row, const QByteArray &key, QObject *parent)
    : QAbstractListModel(parent), m_row(row)
{
    if (!key.isEmpty())
        m_keyRole = Qt::UserRole + 1 + m_row.indexOfProperty(key.constData());
}

QVariant RowsModel::field(const void *row, int role) const
{
    // Undoes the role offset: role 257 is property 0. The untyped pointer must point to a gadget
    // of the type m_row describes.
    return m_row.property(role - Qt::UserRole - 1).readOnGadget(row);
}

bool RowsModel::sameKey(const void *a, const void *b) const
{
    // Without a key all rows match, so the list length alone decides whether rows are kept.
    return m_keyRole < 0 || field(a, m_keyRole) == field(b, m_keyRole);
}

QList<int> RowsModel::changedRoles(const void *before, const void *after) const
{
    QList<int> roles;
    for (int i = 0; i < m_row.propertyCount(); ++i) {
        const int role = Qt::UserRole + 1 + i;
        if (field(before, role) != field(after, role))
            roles.append(role);
    }
    return roles;
}

QVariantMap RowsModel::get(int row) const
{
    QVariantMap fields;
    if (row < 0 || row >= size())
        return fields;
    for (int i = 0; i < m_row.propertyCount(); ++i)
        fields.insert(QString::fromLatin1(m_row.property(i).name()), m_row.property(i).readOnGadget(rowAt(row)));
    return fields;
}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : size();
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    // With three properties the accepted roles are 257 to 259; Qt's built-in roles, such as the
    // display role, get an empty value.
    if (!index.isValid() || index.row() >= size() || role <= Qt::UserRole ||
        role > Qt::UserRole + m_row.propertyCount())
        return {};
    return field(rowAt(index.row()), role);
}

QHash<int, QByteArray> RowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_row.propertyCount(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_row.property(i).name());
    return names;
}

} // namespace telvora

#pragma once
// A list of plain rows as a list model: each property of the row's gadget is a role of the same
// name. A new list whose rows keep their keys in the same order changes the rows in place (one
// dataChanged for each row that differs, with the roles that differ), so that their delegates,
// and the focus inside them, stay; any other list replaces the rows.

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <utility>
#include <vector>

namespace telvora {

class RowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a screen state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    int count() const { return rowCount(); }
    // The row's roles by name, for a lookup by index; empty outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    // `key` names the property that tells one row from another; without one, a list of the same
    // length keeps its rows.
    RowsModel(const QMetaObject &row, const QByteArray &key, QObject *parent);

    virtual int size() const = 0;
    virtual const void *rowAt(int row) const = 0;
    QVariant field(const void *row, int role) const;
    bool sameKey(const void *a, const void *b) const;
    // The roles whose values differ between two rows.
    QList<int> changedRoles(const void *before, const void *after) const;

private:
    const QMetaObject &m_row;
    int m_keyRole = -1;
};

template <typename Row>
class RowsOf : public RowsModel {
public:
    explicit RowsOf(const QByteArray &key = {}, QObject *parent = nullptr)
        : RowsModel(Row::staticMetaObject, key, parent)
    {
    }

    const std::vector<Row> &rows() const { return m_rows; }
    void setRows(const QList<Row> &rows) { setRows(std::vector<Row>(rows.begin(), rows.end())); }

    void setRows(std::vector<Row> rows)
    {
        bool kept = rows.size() == m_rows.size();
        for (size_t i = 0; kept && i < rows.size(); ++i)
            kept = sameKey(&m_rows[i], &rows[i]);
        if (!kept) {
            const size_t before = m_rows.size();
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
            if (m_rows.size() != before)
                Q_EMIT countChanged();
            return;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const QList<int> roles = changedRoles(&m_rows[i], &rows[i]);
            if (roles.isEmpty())
                continue;
            m_rows[i] = std::move(rows[i]);
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at, roles);
        }
    }

protected:
    int size() const override { return int(m_rows.size()); }
    const void *rowAt(int row) const override { return &m_rows[size_t(row)]; }

private:
    std::vector<Row> m_rows;
};

} // namespace telvora

#pragma once
// The rows of the category order screen.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// The rows of the screen, keyed by name; a move of one row is told as a move (drag and drop
// moves rows through it), any other change as a reset.
class CategoryOrderRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the order screen's state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, GrabbedRole, FirstRole };

    explicit CategoryOrderRows(QObject *parent = nullptr);

    const QStringList &names() const { return m_names; }
    int count() const { return int(m_names.size()); }
    void setNames(const QStringList &names);
    void setGrabbed(const QString &name);
    // Moves one row from one place to another (both within the rows); false otherwise.
    bool moveName(int from, int to);
    // The row of a name, -1 when absent.
    Q_INVOKABLE int indexOf(const QString &name) const { return int(m_names.indexOf(name)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QStringList m_names;
    QString m_grabbed;
};

} // namespace telvora

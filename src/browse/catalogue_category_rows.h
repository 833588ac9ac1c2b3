#pragma once
// The category rows of the films and series screens' panels.

#include "catalogue/catalogue_view.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace telvora {

// The category rows of a films or series panel, after its fixed entries: name, item count and
// whether the row is the selected one. Counts are read when a row is shown.
class CatalogueCategoryRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a screen state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, CountRole, SelectedRole };
    using CountOf = std::function<qsizetype(const QString &)>;

    explicit CatalogueCategoryRows(QObject *parent = nullptr);

    // A new list object resets the rows; the same object only refreshes the counts and marks.
    void setRows(KeyListPtr names, CountOf countOf, std::optional<QString> selected);
    int count() const { return rowCount(); }
    QString nameAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    KeyListPtr m_names;
    CountOf m_countOf;
    std::optional<QString> m_selected;
};

} // namespace telvora

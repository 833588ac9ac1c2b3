#pragma once
// The page of one kind's held-back categories: they are listed to open, release or, for adult
// ones, explain.

#include "browse/controlled_content_screen.h"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace telvora {

class NoticeCenter;

// The held-back categories of one kind, as rows: name, item count, adult.
class ControlledCategoryRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the controlled categories page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, CountRole, AdultRole };

    explicit ControlledCategoryRows(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // Resets only when the rows differ.
    void setRows(std::vector<ControlledCategoryRow> rows);
    const std::vector<ControlledCategoryRow> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    std::vector<ControlledCategoryRow> m_rows;
};

class ControlledCategoriesPageState : public ControlledContentInputs {
    Q_OBJECT
    QML_ELEMENT
    // "live", "movies" or "series".
    Q_PROPERTY(QString kind READ kindName WRITE setKindName NOTIFY inputsChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY inputsChanged)
    Q_PROPERTY(telvora::ControlledCategoryRows *rows READ rows CONSTANT)

public:
    explicit ControlledCategoriesPageState(QObject *parent = nullptr);

    CatalogueKind kind() const { return m_kind; }
    void setKind(CatalogueKind kind);
    QString kindName() const { return catalogueKindKey(m_kind); }
    void setKindName(const QString &name);
    double availableWidth() const { return m_width; }
    void setAvailableWidth(double width);
    void setNotices(NoticeCenter *notices) { m_notices = notices; }

    QString title() const;
    ControlledCategoryRows *rows() const { return m_rows; }
    const std::vector<ControlledCategoryRow> &categoryRows() const { return m_rows->rows(); }

    // Tap or OK: the category's list page (compact) or category page of tab 4 (wider).
    Q_INVOKABLE void openRow(int row);
    // Held, or the trailing button: the adult note, else the release.
    Q_INVOKABLE void holdRow(int row);

    QCoro::Task<void> lastStep();

protected:
    void holdersChanged() override;

private:
    void rebuild();

    CatalogueKind m_kind = CatalogueKind::live;
    double m_width = 0;
    QMetaObject::Connection m_changes;
    NoticeCenter *m_notices = nullptr;
    ControlledCategoryRows *m_rows;
    std::shared_ptr<QCoro::Task<void>> m_step;
};

} // namespace telvora

#pragma once
// The category order screen of one kind: rows dragged, moved to the top, or, with a keyboard
// or remote, grabbed with OK, moved with the arrows and dropped with OK. Every move is saved at
// once through the kind's holder (which keeps only the pinned prefix); Reset saves an empty
// order, so the automatic one applies. UI thread only.

#include "catalogue/kinds.h"
#include "library/category_views.h"
#include "library/channels_holder.h"
#include "shell/navigation/navigator.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace telvora {

// The categories of one kind as the order screen reads and saves them.
class CategoryOrderSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made for one kind's holder")
public:
    using QObject::QObject;
    // The displayed order (the holder state's ordered categories).
    virtual QStringList orderedCategories() const = 0;
    // The kind has a stored user order (a pinned prefix) now.
    virtual bool hasStoredOrder() const = 0;
    // The holder's save of a whole screen order.
    virtual void saveCategoryOrder(const QStringList &order) = 0;

Q_SIGNALS:
    // The displayed order may have changed.
    void changed();
};


// The live categories of the channels holder.
class ChannelsCategoryOrder : public CategoryOrderSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::ChannelsHolder *holder READ holder WRITE setHolder NOTIFY holderChanged)
public:
    explicit ChannelsCategoryOrder(QObject *parent = nullptr);
    ChannelsHolder *holder() const { return m_holder; }
    void setHolder(ChannelsHolder *holder);

    QStringList orderedCategories() const override;
    bool hasStoredOrder() const override;
    void saveCategoryOrder(const QStringList &order) override;

Q_SIGNALS:
    void holderChanged();

private:
    QPointer<ChannelsHolder> m_holder;
    QMetaObject::Connection m_changes;
};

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

class CategoryOrderScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::CategoryOrderSource *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(telvora::CategoryOrderRows *rows READ rows CONSTANT)
    // The grabbed row's name; empty when none is grabbed.
    Q_PROPERTY(QString grabbed READ grabbedName NOTIFY grabbedChanged)

public:
    explicit CategoryOrderScreenState(QObject *parent = nullptr);

    CategoryOrderSource *source() const { return m_source; }
    void setSource(CategoryOrderSource *source);
    CategoryOrderRows *rows() const { return m_rows; }
    const std::optional<QString> &grabbed() const { return m_grabbed; }
    QString grabbedName() const { return m_grabbed.value_or(QString()); }
    const std::optional<QStringList> &orderAtGrab() const { return m_orderAtGrab; }
    QStringList displayedOrder() const;

    // Whether the row action comes from a pointer (a pointer went down less than 800 ms ago);
    // tests replace it.
    std::function<bool()> pointerCheck;

    // The source's save of the whole order.
    Q_INVOKABLE void saveOrder(const QStringList &order);
    // The row moved by delta places and saved; false (and nothing) outside the list.
    Q_INVOKABLE bool moveBy(const QString &category, int delta);
    // The row moved to the top and saved; gives the category that followed it before the move
    // (its "Move to top" button takes the focus next), empty when none did.
    Q_INVOKABLE QString moveToTop(const QString &category);
    // Drops the grabbed row and saves the order at grab time, or the automatic one.
    Q_INVOKABLE void cancelGrab();
    // Drops the grabbed row and saves an empty order.
    Q_INVOKABLE void reset();
    // Tap or OK on a row: drop a grabbed row; a pointer moves any other row but the first to
    // the top; otherwise the row is grabbed.
    Q_INVOKABLE void activate(const QString &category);
    // A key-down or key-repeat on the focused row; true when handled.
    Q_INVOKABLE bool handleKey(const QString &category, int key, int modifiers);
    // Back: cancels a grab and stays (true), else lets the screen go (false).
    Q_INVOKABLE bool back();
    // Drag and drop: a dragged row moves through the rows as it goes, the drop saves.
    Q_INVOKABLE void dragMove(int from, int to);
    Q_INVOKABLE void drop();

Q_SIGNALS:
    void sourceChanged();
    void grabbedChanged();
    // A row moved by the keys (delta < 0 up): the screen scrolls the focused row into view.
    void movedByKeys(const QString &category, int delta);

private:
    void setGrabbed(std::optional<QString> category);
    void followSource();

    QPointer<CategoryOrderSource> m_source;
    QMetaObject::Connection m_changes;
    CategoryOrderRows *m_rows;
    std::optional<QString> m_grabbed;
    std::optional<QStringList> m_orderAtGrab;
    bool m_dragging = false;
};

// The order screen's page: for live the named route "/category-order", for films and series a
// standard page route of the same screen with the kind and its source.
RouteSpec categoryOrderPage(CatalogueKind kind, QObject *source);
void openCategoryOrder(Navigator &navigator, CatalogueKind kind, QObject *source = nullptr);

} // namespace telvora

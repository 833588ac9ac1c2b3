#pragma once
// The films and series list and category pages' state: one QObject over what QML reads and
// calls, one body over the item type (CatalogueListPageOf).

#include "browse/browse_filter.h"
#include "browse/catalogue_screen_actions.h"
#include "browse/catalogue_screen_kind.h"
#include "browse/opened_item.h"
#include "catalogue/catalogue_list_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

Q_MOC_INCLUDE("browse/navigator_catalogue_actions.h")

namespace telvora {

class AppLocalizations;
class NoticeCenter;

// The list pages (all items, favourites, recents or one category; standard route, details of
// tab 2 or 3) and the category pages (one category inside the home frame of a tab; details with
// a plain route) of films and series. They follow the holder's state and never load anything.
class CatalogueListPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY inputsChanged)
    Q_PROPERTY(bool favorites READ favorites WRITE setFavorites NOTIFY inputsChanged)
    Q_PROPERTY(bool recents READ recents WRITE setRecents NOTIFY inputsChanged)
    // A category page of this home tab; -1 for a list page.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY contentChanged)
    Q_PROPERTY(telvora::CatalogueListModel *items READ itemsModel NOTIFY contentChanged)
    Q_PROPERTY(QStringList favouriteIds READ favouriteIds NOTIFY contentChanged)
    Q_PROPERTY(telvora::NavigatorCatalogueActions *actions READ actionsObject WRITE setActionsObject NOTIFY inputsChanged)

public:
    QString category() const { return m_filter.category.value_or(QString()); }
    void setCategory(const QString &category);
    bool favorites() const { return m_filter.favorites; }
    void setFavorites(bool on);
    bool recents() const { return m_filter.recents; }
    void setRecents(bool on);
    int tab() const { return m_tab; }
    void setTab(int tab);
    void setFilter(const BrowseFilter &filter);
    const BrowseFilter &filter() const { return m_filter; }
    bool isCategoryPage() const { return m_tab >= 0; }
    void setActions(CatalogueScreenActions *actions) { m_actions.set(actions); }
    NavigatorCatalogueActions *actionsObject() const { return m_actions.object(); }
    void setActionsObject(NavigatorCatalogueActions *actions);
    void setNotices(NoticeCenter *notices) { m_notices = notices; }

    CatalogueKind kind() const { return m_kind; }
    QString title() const;
    QString countLine() const;

    // What needs the item type (CatalogueListPageOf).
    virtual int itemCount() const = 0;
    virtual CatalogueListModel *itemsModel() const = 0;
    virtual QStringList favouriteIds() const = 0;

    // The details page of the item at the row.
    Q_INVOKABLE virtual void tapItem(int row) = 0;
    // Films: the favourite toggled with its notice; series: nothing.
    Q_INVOKABLE virtual void longPressItem(int row) = 0;
    // Back on the page: the row of the poster the focus returns to, once; -1 for none.
    Q_INVOKABLE int takeReturnFocusRow() { return m_opened.take([this](int row) { return itemIdAt(row); }); }

Q_SIGNALS:
    void inputsChanged();
    void contentChanged();

protected:
    CatalogueListPageState(CatalogueKind kind, QObject *parent);
    const AppLocalizations &l10n() const;
    NoticeCenter &noticeCenter() const;
    virtual QString itemIdAt(int row) const = 0;

    CatalogueActionsRef m_actions;
    OpenedItem m_opened;

private:
    const CatalogueKind m_kind;
    BrowseFilter m_filter;
    int m_tab = -1;
    NoticeCenter *m_notices = nullptr;
};

// The body of the page state over the item type.
template <typename T>
class CatalogueListPageOf : public CatalogueListPageState {
public:
    using Kind = CatalogueScreenKind<T>;
    using Holder = typename Kind::Holder;

    int itemCount() const override { return int(items()->length()); }
    CatalogueListModel *itemsModel() const override;
    QStringList favouriteIds() const override;
    void tapItem(int row) override;
    void longPressItem(int row) override;
    // A category page shows its category whatever the filter's other fields say.
    CatalogueListPtr<T> items() const;
    Holder *holder() const { return m_holder; }
    void setHolder(Holder *holder);

protected:
    explicit CatalogueListPageOf(QObject *parent) : CatalogueListPageState(Kind::kind, parent) {}
    QString itemIdAt(int row) const override;

private:
    QPointer<Holder> m_holder;
    QMetaObject::Connection m_changes;
    mutable QPointer<CatalogueListModel> m_model;
};

extern template class CatalogueListPageOf<Film>;
extern template class CatalogueListPageOf<Series>;

} // namespace telvora

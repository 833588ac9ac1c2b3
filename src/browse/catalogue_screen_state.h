#pragma once
// The films and series home screens' state: one QObject over what QML reads and calls, and one
// body over the item type (CatalogueScreenOf); what else tells the kinds apart is in
// CatalogueScreenKind. The QML lays the screens out; what they open outside themselves (pages,
// the player) goes through CatalogueScreenActions.

#include "browse/browse_filter.h"
#include "browse/catalogue_category_rows.h"
#include "browse/catalogue_list_use.h"
#include "browse/catalogue_screen_actions.h"
#include "browse/catalogue_screen_kind.h"
#include "browse/catalogue_screen_texts.h"
#include "browse/opened_item.h"
#include "catalogue/catalogue_list_model.h"
#include "library/parental_flows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

Q_MOC_INCLUDE("browse/navigator_catalogue_actions.h")

#include <memory>

namespace telvora {

class AppLocalizations;
class NoticeCenter;

// The films screen ("/films", tab 2) and the series screen ("/series", tab 3). The page sets
// its width, the parental holder and dialogs, calls open() when made and firstFrame() after
// its first frame; the state counts itself among the list users until it goes.
class CatalogueScreenState : public QObject {
    Q_OBJECT
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputsChanged)
    Q_PROPERTY(telvora::ParentalHolder *parental READ parental WRITE setParental NOTIFY inputsChanged)
    // The long press's dialogs (NavigatorParentalDialogs in the app).
    Q_PROPERTY(telvora::ParentalDialogs *dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
    // Not compact: the side panel, the grid and the preview.
    Q_PROPERTY(bool wide READ wide NOTIFY contentChanged)
    Q_PROPERTY(QString panel READ panelName NOTIFY contentChanged)
    Q_PROPERTY(QString panelText READ panelText NOTIFY contentChanged)
    Q_PROPERTY(bool panelBusy READ panelBusy NOTIFY contentChanged)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString allLabel READ allLabel NOTIFY contentChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY contentChanged)
    // The count line of the visible items (compact header, "All" row).
    Q_PROPERTY(QString countLine READ countLine NOTIFY contentChanged)
    Q_PROPERTY(int favoritesCount READ favoritesCount NOTIFY contentChanged)
    Q_PROPERTY(int recentsCount READ recentsCount NOTIFY contentChanged)
    Q_PROPERTY(telvora::CatalogueCategoryRows *categories READ categories CONSTANT)
    // The filter of the wide layout.
    Q_PROPERTY(QString selectedCategory READ selectedCategoryText NOTIFY contentChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY contentChanged)
    Q_PROPERTY(bool favoritesSelected READ favoritesSelected NOTIFY contentChanged)
    Q_PROPERTY(bool recentsSelected READ recentsSelected NOTIFY contentChanged)
    Q_PROPERTY(QString filterTitle READ filterTitle NOTIFY contentChanged)
    Q_PROPERTY(QString shownCountLine READ shownCountLine NOTIFY contentChanged)
    Q_PROPERTY(QString gridKey READ gridKey NOTIFY contentChanged)
    Q_PROPERTY(telvora::CatalogueListModel *shownItems READ shownItemsModel NOTIFY shownItemsChanged)
    // The previewed item's id; empty without one.
    Q_PROPERTY(QString previewedId READ previewedId NOTIFY contentChanged)
    // The previewed item itself (a FilmPtr or SeriesPtr), for the preview pane.
    Q_PROPERTY(QVariant previewed READ previewedValue NOTIFY contentChanged)
    Q_PROPERTY(QStringList favouriteIds READ favouriteIds NOTIFY contentChanged)
    // The wide layout's category panel, from the window's width.
    Q_PROPERTY(double panelWidth READ panelWidth NOTIFY inputsChanged)
    // What the page opens through; tests give a plain CatalogueScreenActions with setActions.
    Q_PROPERTY(telvora::NavigatorCatalogueActions *actions READ actionsObject WRITE setActionsObject NOTIFY inputsChanged)

public:
    ~CatalogueScreenState() override;

    double availableWidth() const { return m_width; }
    void setAvailableWidth(double width);
    ParentalHolder *parental() const { return m_parental; }
    void setParental(ParentalHolder *holder);
    ParentalDialogs *dialogs() const { return m_dialogs; }
    void setDialogs(ParentalDialogs *dialogs);
    // Not owned; must outlive the state (the root's, or a test's).
    void setActions(CatalogueScreenActions *actions) { m_actions.set(actions); }
    NavigatorCatalogueActions *actionsObject() const { return m_actions.object(); }
    void setActionsObject(NavigatorCatalogueActions *actions);
    double panelWidth() const;

    bool wide() const;
    CatalogueKind kind() const { return m_kind; }
    QString panelName() const { return catalogueScreenPanelName(panel()); }
    QString panelText() const;
    bool panelBusy() const { return panel() == CatalogueScreenPanel::loading; }
    bool canRetry() const { return panel() == CatalogueScreenPanel::failed; }
    QString title() const;
    QString allLabel() const;
    QString countLine() const;
    CatalogueCategoryRows *categories() const { return m_categories; }
    const BrowseFilter &filter() const { return m_filter; }
    QString selectedCategoryText() const { return m_filter.category.value_or(QString()); }
    // Compact: "All" is always drawn selected, nothing else is.
    bool allSelected() const { return !wide() || m_filter.isAll(); }
    bool favoritesSelected() const { return wide() && m_filter.favorites; }
    bool recentsSelected() const { return wide() && m_filter.recents; }
    QString filterTitle() const;
    QString shownCountLine() const;
    QString gridKey() const { return browseFilterGridKey(m_filter); }

    // What needs the item type (CatalogueScreenOf).
    virtual CatalogueScreenPanel panel() const = 0;
    virtual int visibleCount() const = 0;
    virtual int favoritesCount() const = 0;
    virtual int recentsCount() const = 0;
    virtual int shownCount() const = 0;
    virtual CatalogueListModel *shownItemsModel() const = 0;
    virtual QString previewedId() const = 0;
    virtual QVariant previewedValue() const = 0;
    virtual QStringList favouriteIds() const = 0;

    // The screen opened: one more list user, and the load started without waiting.
    Q_INVOKABLE void open();
    // After the first frame: the usage maps read again.
    Q_INVOKABLE void firstFrame();
    // The entries and rows of the panel (compact: pages; wide: filters).
    Q_INVOKABLE void tapAll();
    Q_INVOKABLE void tapFavorites();
    Q_INVOKABLE void tapRecents();
    Q_INVOKABLE void tapCategory(const QString &category);
    Q_INVOKABLE void longPressCategory(const QString &category);
    // The shown items of the wide layout by row.
    Q_INVOKABLE void tapPoster(int row);
    // A poster focused while the highlight follows the keys.
    Q_INVOKABLE void focusPoster(int row);
    // The preview pane's own action: what a second tap on the previewed poster does.
    Q_INVOKABLE void openPreviewed();
    // Back on the screen: the row of the poster the focus returns to, once; -1 for none.
    Q_INVOKABLE int takeReturnFocusRow() { return m_opened.take([this](int row) { return shownIdAt(row); }); }
    // Films: the favourite toggled with its notice; series: nothing.
    Q_INVOKABLE virtual void longPressPoster(int row) = 0;
    void setNotices(NoticeCenter *notices) { m_notices = notices; }
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openCategoryOrder();

    // The running step of the last tap or long press, for tests to wait on.
    QCoro::Task<void> lastStep();

Q_SIGNALS:
    void inputsChanged();
    // Anything shown may have changed (a new state, a filter, a preview, a width class).
    void contentChanged();
    // The shown items may have changed (a new state, a filter, another holder); never a
    // preview's change. A grid taking a new model gives the focus to a poster, whose preview
    // would otherwise tell the grid's model binding to run again while it runs.
    void shownItemsChanged();

protected:
    CatalogueScreenState(CatalogueKind kind, QObject *parent);
    const AppLocalizations &l10n() const;
    void setFilter(BrowseFilter filter);
    void keepStep(QCoro::Task<void> step);
    bool isOpen() const { return m_open; }
    NoticeCenter &noticeCenter() const;

    // The steps of the item type's body.
    virtual void startUse() = 0;
    virtual void refreshUsage() = 0;
    virtual void retryDownload() = 0;
    virtual void recordCategory(const QString &category) = 0;
    // The wide panel's long press: the category put under control, and the filter back to all
    // once the selected category is hidden.
    virtual QCoro::Task<void> putPanelCategoryUnderControl(QString category) = 0;
    virtual void clearPreview() = 0;
    virtual void rebuildRows() = 0;
    virtual QCoro::Task<void> tapItem(int row) = 0;
    virtual QCoro::Task<void> openPreviewedItem() = 0;
    virtual void previewRow(int row) = 0;
    virtual QString shownIdAt(int row) const = 0;

    CatalogueActionsRef m_actions;
    CatalogueCategoryRows *m_categories;
    NoticeCenter *m_notices = nullptr;
    OpenedItem m_opened;

private:
    QCoro::Task<void> longPressStep(QString category);

    const CatalogueKind m_kind;
    double m_width = 0;
    QPointer<ParentalHolder> m_parental;
    QPointer<ParentalDialogs> m_dialogs;
    BrowseFilter m_filter;
    bool m_open = false;
    std::shared_ptr<QCoro::Task<void>> m_step;
};

// The body of the screen state over the item type.
template <typename T>
class CatalogueScreenOf : public CatalogueScreenState {
public:
    using Kind = CatalogueScreenKind<T>;
    using Holder = typename Kind::Holder;

    CatalogueScreenPanel panel() const override;
    int visibleCount() const override;
    int favoritesCount() const override;
    int recentsCount() const override;
    int shownCount() const override { return int(shown()->length()); }
    CatalogueListModel *shownItemsModel() const override;
    QString previewedId() const override { return m_previewed ? m_previewed->id() : QString(); }
    QVariant previewedValue() const override { return m_previewed ? QVariant::fromValue(m_previewed) : QVariant(); }
    QStringList favouriteIds() const override;
    void longPressPoster(int row) override;
    RecordPtr<T> previewed() const { return m_previewed; }
    Holder *holder() const { return m_holder; }
    void setHolder(Holder *holder);
    CatalogueListPtr<T> shown() const;

protected:
    explicit CatalogueScreenOf(QObject *parent) : CatalogueScreenState(Kind::kind, parent) {}
    void startUse() override;
    void refreshUsage() override;
    void retryDownload() override;
    void recordCategory(const QString &category) override { Kind::recordCategoryUse(category); }
    QCoro::Task<void> putPanelCategoryUnderControl(QString category) override;
    void clearPreview() override;
    void rebuildRows() override;
    QCoro::Task<void> tapItem(int row) override;
    QCoro::Task<void> openPreviewedItem() override;
    void previewRow(int row) override;
    QString shownIdAt(int row) const override;

private:
    QCoro::Task<void> tapRecord(RecordPtr<T> item, int row);

    QPointer<Holder> m_holder;
    QMetaObject::Connection m_changes;
    std::unique_ptr<CatalogueListUse<T>> m_use;
    RecordPtr<T> m_previewed;
    int m_previewedRow = -1;
    mutable QPointer<CatalogueListModel> m_shownModel;
};

extern template class CatalogueScreenOf<Film>;
extern template class CatalogueScreenOf<Series>;

} // namespace telvora

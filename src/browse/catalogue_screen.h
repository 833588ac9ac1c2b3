#pragma once
// The films and series home screens' state (twins: one body over the kind), the rules of their
// list and category pages, and what these screens share: the status panel, the count lines,
// the filters and the items a filter shows. The QML lays them out; the screens' actions that
// leave the screen (pages, the player) go through CatalogueScreenActions.

#include "browse/catalogue_holder.h"
#include "browse/films_holder.h"
#include "browse/series_holder.h"
#include "catalogue/catalogue_list_model.h"
#include "catalogue/kinds.h"
#include "library/parental_flows.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

Q_MOC_INCLUDE("browse/catalogue_navigation.h")

#include <functional>
#include <memory>
#include <optional>

namespace telvora {

class AppLocalizations;
class NavigatorCatalogueActions;
class NoticeCenter;

// What a films or series screen shows for the holder's status, the first that fits:
// unsupported; failed without a list; idle or loading without a list; ready without a list;
// else (any status with a list) the layout.
enum class CatalogueScreenPanel { unsupported, failed, loading, empty, layout };
CatalogueScreenPanel catalogueScreenPanel(CatalogueStatus status, bool listEmpty);
// "unsupported", "failed", "loading", "empty", "layout".
QString catalogueScreenPanelName(CatalogueScreenPanel panel);
// The panel's message for a kind (movies or series); empty for the layout.
QString catalogueScreenPanelText(const AppLocalizations &l10n, CatalogueKind kind, CatalogueScreenPanel panel);

// "No movies", "1 movie", "N movies" (French "Aucun film", "1 film", "N films"); series alike.
QString catalogueCountLine(const AppLocalizations &l10n, CatalogueKind kind, qint64 count);

// At most one of the three is set; none means every item.
struct BrowseFilter {
    std::optional<QString> category;
    bool favorites = false;
    bool recents = false;

    static BrowseFilter all() { return {}; }
    static BrowseFilter ofCategory(const QString &name) { return {name, false, false}; }
    static BrowseFilter favoritesOnly() { return {std::nullopt, true, false}; }
    static BrowseFilter recentsOnly() { return {std::nullopt, false, true}; }
    bool isAll() const { return !category && !favorites && !recents; }
    bool operator==(const BrowseFilter &) const = default;
};

// "Favorites", "Recently watched", the category's name, or "All movies" / "All series".
QString browseFilterTitle(const AppLocalizations &l10n, CatalogueKind kind, const BrowseFilter &filter);
// The grid's key: "★" for favourites, "⏱" for recents, the category, else empty.
QString browseFilterGridKey(const BrowseFilter &filter);

// The items a filter shows: the visible favourites, the visible recents, the category (from the
// hidden part for a controlled one), or all visible items ranked.
template <typename T>
CatalogueListPtr<T> shownItems(const CatalogueState<T> &state, const BrowseFilter &filter)
{
    if (filter.favorites)
        return state.favorites();
    if (filter.recents)
        return state.recents();
    if (filter.category)
        return state.ofCategory(*filter.category);
    return state.allRanked();
}

template <typename T>
constexpr CatalogueKind catalogueKindOf()
{
    return std::is_same_v<T, Film> ? CatalogueKind::movies : CatalogueKind::series;
}

// Toggles the film among the favourites, then hides the current notice and shows the film's
// name followed by " added to favorites" or " removed from favorites" for 2 s.
inline constexpr int kFavoriteNoticeMs = 2'000;
void toggleFavoriteFilmWithNotice(CatalogueHolder<Film> &holder, const Film &film, NoticeCenter &notices,
                                  const AppLocalizations &l10n);

// What the browsing screens open outside themselves (kind live: the channel pages). The details pages and the player belong to other
// screens; the root wires them to the navigator.
class CatalogueScreenActions {
public:
    virtual ~CatalogueScreenActions() = default;
    // A list page (standard route) of a filter.
    virtual void openListPage(CatalogueKind kind, const BrowseFilter &filter) = 0;
    // A category page inside the home frame of the tab (plain route).
    virtual void openCategoryPage(CatalogueKind kind, const QString &category, int tab) = 0;
    virtual void openCategoryOrder(CatalogueKind kind) = 0;
    // The film's details page of the tab; plain route or the standard one.
    virtual void openFilmDetails(const Film &film, int tab, bool plainRoute) = 0;
    // The series' details page of the tab; completes when it closes.
    virtual QCoro::Task<void> openSeriesDetails(const Series &series, int tab, bool plainRoute) = 0;
    // Asks whether to resume when the film has a resume point, then plays it; completes when
    // the question and the player are done.
    virtual QCoro::Task<void> playFilmAskingResume(const Film &film) = 0;
    // The page of a kind's controlled categories (standard route).
    virtual void openControlledCategories(CatalogueKind kind) = 0;
};

// The actions a state is given: a QML object implementing them (NavigatorCatalogueActions), or
// a plain one of a test's. A QML object that goes first leaves none behind.
class CatalogueActionsRef {
public:
    void set(CatalogueScreenActions *actions)
    {
        m_plain = actions;
        m_object.clear();
    }
    void setObject(NavigatorCatalogueActions *object);
    NavigatorCatalogueActions *object() const;
    CatalogueScreenActions *get() const;
    CatalogueScreenActions *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    CatalogueScreenActions *m_plain = nullptr;
    QPointer<NavigatorCatalogueActions> m_object;
};

// A screen that shows the film or series list: counted among the list's users while it lives,
// and, while it follows the holder, loading again when the holder falls back to idle (the
// active playlists changed), so it never waits on "Loading the catalogue…" for a load that
// nothing starts.
template <typename T>
class CatalogueListUse {
public:
    explicit CatalogueListUse(CatalogueHolder<T> *holder);
    ~CatalogueListUse();
    CatalogueListUse(const CatalogueListUse &) = delete;
    CatalogueListUse &operator=(const CatalogueListUse &) = delete;

    // Starts the load (not waited for) and, from now on, loads again on every idle state.
    void loadAndFollow();
    CatalogueHolder<T> *holder() const { return m_holder; }

private:
    QPointer<CatalogueHolder<T>> m_holder;
    QMetaObject::Connection m_follow;
};

// The item a screen opened last (played, or its details shown): back on the screen, the focus
// goes to its poster, not to the first entry, as long as the item is still at its row.
struct OpenedItem {
    int row = -1;
    QString id;
    // The row once, when the item `idAt` gives there is still this one; else -1.
    int take(const std::function<QString(int)> &idAt);
};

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
    Q_PROPERTY(QStringList favoriteIds READ favoriteIds NOTIFY contentChanged)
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
    virtual CatalogueKind kind() const = 0;
    CatalogueScreenPanel panel() const;
    QString panelName() const { return catalogueScreenPanelName(panel()); }
    QString panelText() const;
    bool panelBusy() const { return panel() == CatalogueScreenPanel::loading; }
    bool canRetry() const { return panel() == CatalogueScreenPanel::failed; }
    QString title() const;
    QString allLabel() const;
    virtual int visibleCount() const = 0;
    QString countLine() const;
    virtual int favoritesCount() const = 0;
    virtual int recentsCount() const = 0;
    CatalogueCategoryRows *categories() const { return m_categories; }
    const BrowseFilter &filter() const { return m_filter; }
    QString selectedCategoryText() const { return m_filter.category.value_or(QString()); }
    // Compact: "All" is always drawn selected, nothing else is.
    bool allSelected() const { return !wide() || m_filter.isAll(); }
    bool favoritesSelected() const { return wide() && m_filter.favorites; }
    bool recentsSelected() const { return wide() && m_filter.recents; }
    QString filterTitle() const;
    virtual int shownCount() const = 0;
    QString shownCountLine() const;
    QString gridKey() const { return browseFilterGridKey(m_filter); }
    virtual CatalogueListModel *shownItemsModel() const = 0;
    virtual QString previewedId() const = 0;
    virtual QVariant previewedValue() const = 0;
    virtual QStringList favoriteIds() const = 0;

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
    explicit CatalogueScreenState(QObject *parent);
    const AppLocalizations &l10n() const;
    // Kind's steps.
    virtual CatalogueStatus status() const = 0;
    virtual bool listEmpty() const = 0;
    virtual void startUse() = 0;
    virtual void refreshUsage() = 0;
    virtual void retryDownload() = 0;
    virtual void recordCategory(const QString &category) = 0;
    virtual bool categoryHidden(const QString &category) const = 0;
    virtual void clearPreview() = 0;
    virtual QCoro::Task<void> tapItem(int row) = 0;
    virtual QCoro::Task<void> openPreviewedItem() = 0;
    virtual void previewRow(int row) = 0;
    void setFilter(BrowseFilter filter);
    virtual void rebuildRows() = 0;
    virtual QString shownIdAt(int row) const = 0;
    void keepStep(QCoro::Task<void> step);
    bool isOpen() const { return m_open; }
    NoticeCenter &noticeCenter() const;

    CatalogueActionsRef m_actions;
    CatalogueCategoryRows *m_categories;
    NoticeCenter *m_notices = nullptr;
    OpenedItem m_opened;

private:
    QCoro::Task<void> longPressStep(QString category);

    double m_width = 0;
    QPointer<ParentalHolder> m_parental;
    QPointer<ParentalDialogs> m_dialogs;
    BrowseFilter m_filter;
    bool m_open = false;
    std::shared_ptr<QCoro::Task<void>> m_step;
};

// The kind's body of the state.
template <typename T>
class CatalogueScreenOf : public CatalogueScreenState {
public:
    CatalogueKind kind() const override { return catalogueKindOf<T>(); }
    int favoritesCount() const override;
    int recentsCount() const override;
    int visibleCount() const override;
    int shownCount() const override { return int(shown()->length()); }
    CatalogueListModel *shownItemsModel() const override;
    QString previewedId() const override { return m_previewed ? m_previewed->id() : QString(); }
    QVariant previewedValue() const override { return m_previewed ? QVariant::fromValue(m_previewed) : QVariant(); }
    QStringList favoriteIds() const override;
    void longPressPoster(int row) override;
    RecordPtr<T> previewed() const { return m_previewed; }
    CatalogueHolder<T> *catalogueHolder() const { return m_holder; }
    CatalogueListPtr<T> shown() const;

protected:
    explicit CatalogueScreenOf(QObject *parent) : CatalogueScreenState(parent) {}
    void attach(CatalogueHolder<T> *holder);
    CatalogueStatus status() const override;
    bool listEmpty() const override;
    void startUse() override;
    void refreshUsage() override;
    void retryDownload() override;
    void recordCategory(const QString &category) override;
    bool categoryHidden(const QString &category) const override;
    void clearPreview() override;
    QCoro::Task<void> tapItem(int row) override;
    QCoro::Task<void> openPreviewedItem() override;
    void previewRow(int row) override;
    void rebuildRows() override;
    QString shownIdAt(int row) const override;
    QCoro::Task<void> tapRecord(RecordPtr<T> item, int row);

private:
    QPointer<CatalogueHolder<T>> m_holder;
    QMetaObject::Connection m_changes;
    std::unique_ptr<CatalogueListUse<T>> m_use;
    RecordPtr<T> m_previewed;
    int m_previewedRow = -1;
    mutable QPointer<CatalogueListModel> m_shownModel;
};

class FilmsScreenState : public CatalogueScreenOf<Film> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::FilmsHolder *films READ films WRITE setFilms NOTIFY inputsChanged)
public:
    explicit FilmsScreenState(QObject *parent = nullptr);
    FilmsHolder *films() const { return qobject_cast<FilmsHolder *>(catalogueHolder()); }
    void setFilms(FilmsHolder *holder) { attach(holder); }
};

class SeriesScreenState : public CatalogueScreenOf<Series> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::SeriesHolder *series READ series WRITE setSeries NOTIFY inputsChanged)
public:
    explicit SeriesScreenState(QObject *parent = nullptr);
    SeriesHolder *series() const { return qobject_cast<SeriesHolder *>(catalogueHolder()); }
    void setSeries(SeriesHolder *holder) { attach(holder); }
};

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
    Q_PROPERTY(QStringList favoriteIds READ favoriteIds NOTIFY contentChanged)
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

    virtual CatalogueKind kind() const = 0;
    QString title() const;
    QString countLine() const;
    virtual int itemCount() const = 0;
    virtual CatalogueListModel *itemsModel() const = 0;
    virtual QStringList favoriteIds() const = 0;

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
    explicit CatalogueListPageState(QObject *parent);
    const AppLocalizations &l10n() const;
    NoticeCenter &noticeCenter() const;
    virtual QString itemIdAt(int row) const = 0;

    CatalogueActionsRef m_actions;
    OpenedItem m_opened;

private:
    BrowseFilter m_filter;
    int m_tab = -1;
    NoticeCenter *m_notices = nullptr;
};

template <typename T>
class CatalogueListPageOf : public CatalogueListPageState {
public:
    CatalogueKind kind() const override { return catalogueKindOf<T>(); }
    int itemCount() const override { return int(items()->length()); }
    CatalogueListModel *itemsModel() const override;
    QStringList favoriteIds() const override;
    void tapItem(int row) override;
    void longPressItem(int row) override;
    // A category page shows its category whatever the filter's other fields say.
    CatalogueListPtr<T> items() const;
    CatalogueHolder<T> *catalogueHolder() const { return m_holder; }

protected:
    explicit CatalogueListPageOf(QObject *parent) : CatalogueListPageState(parent) {}
    void attach(CatalogueHolder<T> *holder);
    QString itemIdAt(int row) const override;

private:
    QPointer<CatalogueHolder<T>> m_holder;
    QMetaObject::Connection m_changes;
    mutable QPointer<CatalogueListModel> m_model;
};

class FilmListPageState : public CatalogueListPageOf<Film> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::FilmsHolder *films READ films WRITE setFilms NOTIFY inputsChanged)
public:
    explicit FilmListPageState(QObject *parent = nullptr) : CatalogueListPageOf<Film>(parent) {}
    FilmsHolder *films() const { return qobject_cast<FilmsHolder *>(catalogueHolder()); }
    void setFilms(FilmsHolder *holder) { attach(holder); }
};

class SeriesListPageState : public CatalogueListPageOf<Series> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::SeriesHolder *series READ series WRITE setSeries NOTIFY inputsChanged)
public:
    explicit SeriesListPageState(QObject *parent = nullptr) : CatalogueListPageOf<Series>(parent) {}
    SeriesHolder *series() const { return qobject_cast<SeriesHolder *>(catalogueHolder()); }
    void setSeries(SeriesHolder *holder) { attach(holder); }
};

extern template class CatalogueListUse<Film>;
extern template class CatalogueListUse<Series>;
extern template class CatalogueScreenOf<Film>;
extern template class CatalogueScreenOf<Series>;
extern template class CatalogueListPageOf<Film>;
extern template class CatalogueListPageOf<Series>;

} // namespace telvora

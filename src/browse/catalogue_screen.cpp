/*
 * Decides what the films and series screens and their list pages show, and what a tap there does.
 * A change in the holder rebuilds the category rows and then emits contentChanged, on which QML
 * reads the panel, texts, counts and model again from the current state and filter. In the other
 * direction, a tap on a category or filter changes the filter in place on a wide window, and asks
 * the actions for a list page on a compact one. The list is put to use only from open() on, in
 * whichever order open and attach come.
 */
#include "browse/catalogue_screen.h"

#include "browse/catalogue_navigation.h"

#include "browse/live_browse.h"
#include "library/usage_store.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/grid_layouts.h"
#include "shell/ui/notice_center.h"

namespace telvora {

namespace {

// Home tabs passed along with a details page. A category page passes its own tab instead.
constexpr int kFilmsTab = 2;
constexpr int kSeriesTab = 3;
constexpr double kPanelFactor = 0.24;
constexpr double kPanelMaximum = 300;

bool isFilms(CatalogueKind kind)
{
    return kind == CatalogueKind::movies;
}

} // namespace

// The order of the checks matters. Unsupported wins even over a filled list, and after that any
// items keep the layout, so a reload or a failed download leaves the old list on screen. Loading
// with 500 items gives the layout, loading with none gives the loading panel.
CatalogueScreenPanel catalogueScreenPanel(CatalogueStatus status, bool listEmpty)
{
    if (status == CatalogueStatus::unsupported)
        return CatalogueScreenPanel::unsupported;
    if (!listEmpty)
        return CatalogueScreenPanel::layout;
    switch (status) {
    case CatalogueStatus::failed: return CatalogueScreenPanel::failed;
    case CatalogueStatus::idle:
    case CatalogueStatus::loading: return CatalogueScreenPanel::loading;
    case CatalogueStatus::ready: return CatalogueScreenPanel::empty;
    // Already answered at the top; listed so that the switch covers the whole enum.
    case CatalogueStatus::unsupported: break;
    }
    return CatalogueScreenPanel::unsupported;
}

QString catalogueScreenPanelName(CatalogueScreenPanel panel)
{
    switch (panel) {
    case CatalogueScreenPanel::unsupported: return QStringLiteral("unsupported");
    case CatalogueScreenPanel::failed: return QStringLiteral("failed");
    case CatalogueScreenPanel::loading: return QStringLiteral("loading");
    case CatalogueScreenPanel::empty: return QStringLiteral("empty");
    case CatalogueScreenPanel::layout: return QStringLiteral("layout");
    }
    return QString();
}

QString catalogueScreenPanelText(const AppLocalizations &l10n, CatalogueKind kind, CatalogueScreenPanel panel)
{
    const bool films = isFilms(kind);
    switch (panel) {
    case CatalogueScreenPanel::unsupported:
        return films ? l10n.tx(QStringLiteral("Movies are only available for Xtream playlists."),
                               QStringLiteral("Les films ne sont disponibles que pour les playlists Xtream."))
                     : l10n.tx(QStringLiteral("Series are only available for Xtream playlists."),
                               QStringLiteral("Les séries ne sont disponibles que pour les playlists Xtream."));
    case CatalogueScreenPanel::failed:
        return films ? l10n.tx(QStringLiteral("Couldn't load the movies."), QStringLiteral("Impossible de charger les films."))
                     : l10n.tx(QStringLiteral("Couldn't load the series."), QStringLiteral("Impossible de charger les séries."));
    case CatalogueScreenPanel::loading:
        return l10n.tx(QStringLiteral("Loading the catalogue…"), QStringLiteral("Chargement du catalogue…"));
    case CatalogueScreenPanel::empty:
        return films ? l10n.tx(QStringLiteral("No movies in this playlist."), QStringLiteral("Aucun film dans cette playlist."))
                     : l10n.tx(QStringLiteral("No series in this playlist."), QStringLiteral("Aucune série dans cette playlist."));
    // The layout shows the list itself and has no message.
    case CatalogueScreenPanel::layout: break;
    }
    return QString();
}

QString catalogueCountLine(const AppLocalizations &l10n, CatalogueKind kind, qint64 count)
{
    // Whole phrases are translated for each kind and number, since the noun changes with them. A
    // count of 12 takes the "%1 movies" form and becomes "12 movies".
    const QString line =
        isFilms(kind) ? l10n.plural(count, l10n.tx(QStringLiteral("%1 movies"), QStringLiteral("%1 films")),
                                    l10n.tx(QStringLiteral("1 movie"), QStringLiteral("1 film")),
                                    l10n.tx(QStringLiteral("No movies"), QStringLiteral("Aucun film")))
                      : l10n.plural(count, l10n.tx(QStringLiteral("%1 series"), QStringLiteral("%1 séries")),
                                    l10n.tx(QStringLiteral("1 series"), QStringLiteral("1 série")),
                                    l10n.tx(QStringLiteral("No series"), QStringLiteral("Aucune série")));
    // The zero and one forms carry no number.
    return line.contains(QLatin1String("%1")) ? line.arg(count) : line;
}

QString browseFilterTitle(const AppLocalizations &l10n, CatalogueKind kind, const BrowseFilter &filter)
{
    // The fields can be set together, so the order here decides: favourites, then recents, then
    // the category. browseFilterGridKey tests them in the same order, which keeps title and key in
    // step.
    if (filter.favorites)
        return l10n.tx(QStringLiteral("Favorites"), QStringLiteral("Favoris"));
    if (filter.recents)
        return l10n.tx(QStringLiteral("Recently watched"), QStringLiteral("Vus récemment"));
    if (filter.category)
        return *filter.category;
    return isFilms(kind) ? l10n.tx(QStringLiteral("All movies"), QStringLiteral("Tous les films"))
                         : l10n.tx(QStringLiteral("All series"), QStringLiteral("Toutes les séries"));
}

QString browseFilterGridKey(const BrowseFilter &filter)
{
    if (filter.favorites)
        return QStringLiteral("★");
    if (filter.recents)
        return QStringLiteral("⏱");
    return filter.category.value_or(QString());
}

void toggleFavoriteFilmWithNotice(CatalogueHolder<Film> &holder, const Film &film, NoticeCenter &notices,
                                  const AppLocalizations &l10n)
{
    // The toggle comes first, because the wording depends on the membership it returns.
    const bool added = holder.toggleFavorite(film);
    const QString tail = added ? l10n.tx(QStringLiteral(" added to favorites"), QStringLiteral(" ajouté aux favoris"))
                               : l10n.tx(QStringLiteral(" removed from favorites"), QStringLiteral(" retiré des favoris"));
    notices.show(film.name() + tail, kFavoriteNoticeMs, true);
}

// --- CatalogueActionsRef

void CatalogueActionsRef::setObject(NavigatorCatalogueActions *object)
{
    // At most one of the two pointers is set after this call. Once the object is null, get() falls
    // back to the plain pointer, which is null too, and not to an earlier actions object.
    m_plain = nullptr;
    m_object = object;
}

NavigatorCatalogueActions *CatalogueActionsRef::object() const
{
    return m_object;
}

CatalogueScreenActions *CatalogueActionsRef::get() const
{
    if (m_object)
        return m_object.data();
    return m_plain;
}

// --- CatalogueListUse

template <typename T>
CatalogueListUse<T>::CatalogueListUse(CatalogueHolder<T> *holder) : m_holder(holder)
{
    // A null holder is allowed: nothing is counted, loaded or followed.
    if (m_holder)
        m_holder->addListUser();
}

template <typename T>
CatalogueListUse<T>::~CatalogueListUse()
{
    // The connection's context is the holder, not this object, so it would otherwise go on loading
    // the list after the screen has gone.
    QObject::disconnect(m_follow);
    if (m_holder)
        m_holder->removeListUser();
}

template <typename T>
void CatalogueListUse<T>::loadAndFollow()
{
    // The connection tests true once made, so a second call can't connect twice.
    if (!m_holder || m_follow)
        return;
    CatalogueHolder<T> *holder = m_holder;
    m_follow = QObject::connect(holder, &HolderBase::changed, holder, [holder] {
        if (holder->state().status == CatalogueStatus::idle)
            holder->load();
    });
    // Called after connecting, so that a fall back to idle during the load is followed as well.
    holder->load();
}

// --- CatalogueCategoryRows

CatalogueCategoryRows::CatalogueCategoryRows(QObject *parent)
    : QAbstractListModel(parent), m_names(std::make_shared<const QStringList>())
{
}

// Updates the model in one of two ways: a full reset when the names or their order differ,
// otherwise only a change of counts and selection, which lets a view keep its delegates and scroll
// position.
void CatalogueCategoryRows::setRows(KeyListPtr names, CountOf countOf, std::optional<QString> selected)
{
    // Null means no rows. Replacing it here keeps m_names non-null, which the other methods rely
    // on.
    if (!names)
        names = std::make_shared<const QStringList>();
    // Comparing the pointers first spares the text comparison when the same list comes back. Order
    // counts: going from A, B to B, A resets the model but does not emit countChanged, as the size
    // is still 2.
    if (names != m_names && *names != *m_names) {
        const bool countChanges = names->size() != m_names->size();
        // The members may change only between the begin and end calls, or a view could read new
        // names with old row numbers.
        beginResetModel();
        m_names = std::move(names);
        m_countOf = std::move(countOf);
        m_selected = std::move(selected);
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    m_names = std::move(names);
    m_countOf = std::move(countOf);
    m_selected = std::move(selected);
    // An empty list has no last row to name: the range would end at -1. With three names it runs
    // from 0 to 2.
    if (!m_names->isEmpty())
        emit dataChanged(index(0), index(int(m_names->size()) - 1), {CountRole, SelectedRole});
}

QString CatalogueCategoryRows::nameAt(int row) const
{
    return row >= 0 && row < m_names->size() ? m_names->at(row) : QString();
}

int CatalogueCategoryRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_names->size());
}

QVariant CatalogueCategoryRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names->size())
        return {};
    const QString &name = m_names->at(index.row());
    switch (role) {
    case NameRole:
    case Qt::DisplayRole: return name;
    // Counted when a view asks for the row, not for every category in advance. Without a count
    // function the row shows 0.
    case CountRole: return m_countOf ? qlonglong(m_countOf(name)) : 0;
    // An empty optional equals no name, so without a selection no row is marked.
    case SelectedRole: return m_selected == name;
    }
    return {};
}

QHash<int, QByteArray> CatalogueCategoryRows::roleNames() const
{
    return {{NameRole, "name"}, {CountRole, "count"}, {SelectedRole, "selected"}};
}

// --- CatalogueScreenState

CatalogueScreenState::CatalogueScreenState(QObject *parent)
    : QObject(parent), m_categories(new CatalogueCategoryRows(this))
{
    // The texts follow the screens' language.
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &CatalogueScreenState::contentChanged);
}

CatalogueScreenState::~CatalogueScreenState() = default;

const AppLocalizations &CatalogueScreenState::l10n() const
{
    if (App *app = App::instance())
        return app->localizations();
    return currentLocalizations();
}

void CatalogueScreenState::setAvailableWidth(double width)
{
    if (width == m_width)
        return;
    // Read before the width changes, to tell whether the compact limit is crossed. Only a crossing
    // alters the rows, because the selected mark is shown on wide windows alone; other width
    // changes just signal the inputs.
    const bool wasWide = wide();
    m_width = width;
    emit inputsChanged();
    if (wasWide != wide()) {
        rebuildRows();
        emit contentChanged();
    }
}

void CatalogueScreenState::setParental(ParentalHolder *holder)
{
    if (holder == m_parental)
        return;
    m_parental = holder;
    emit inputsChanged();
}

void CatalogueScreenState::setDialogs(ParentalDialogs *dialogs)
{
    if (dialogs == m_dialogs)
        return;
    m_dialogs = dialogs;
    emit inputsChanged();
}

void CatalogueScreenState::setActionsObject(NavigatorCatalogueActions *actions)
{
    if (actions == m_actions.object())
        return;
    m_actions.setObject(actions);
    emit inputsChanged();
}

double CatalogueScreenState::panelWidth() const
{
    return sidePanelWidth(m_width, kPanelFactor, kPanelMaximum);
}

bool CatalogueScreenState::wide() const
{
    return screenSizeOf(m_width) != ScreenSize::compact;
}

CatalogueScreenPanel CatalogueScreenState::panel() const
{
    // Computed on every read. Without a holder the status is idle and the list empty, which gives
    // the loading panel.
    return catalogueScreenPanel(status(), listEmpty());
}

QString CatalogueScreenState::panelText() const
{
    return catalogueScreenPanelText(l10n(), kind(), panel());
}

QString CatalogueScreenState::title() const
{
    return isFilms(kind()) ? l10n().tx(QStringLiteral("Movies"), QStringLiteral("Films"))
                           : l10n().tx(QStringLiteral("Series"), QStringLiteral("Séries"));
}

QString CatalogueScreenState::allLabel() const
{
    return browseFilterTitle(l10n(), kind(), BrowseFilter::all());
}

QString CatalogueScreenState::countLine() const
{
    // Counts the visible part of the catalogue whatever the filter; shownCountLine counts what the
    // filter leaves.
    return catalogueCountLine(l10n(), kind(), visibleCount());
}

QString CatalogueScreenState::filterTitle() const
{
    return browseFilterTitle(l10n(), kind(), m_filter);
}

QString CatalogueScreenState::shownCountLine() const
{
    return catalogueCountLine(l10n(), kind(), shownCount());
}

void CatalogueScreenState::open()
{
    if (m_open)
        return;
    // Set before startUse and kept even without a holder, so that attach can start the use when a
    // holder arrives later.
    m_open = true;
    startUse();
}

void CatalogueScreenState::firstFrame()
{
    // Ignored until the screen is open. The usage maps read here are published by the holder, and
    // the rows are rebuilt from its change signal.
    if (m_open)
        refreshUsage();
}

void CatalogueScreenState::setFilter(BrowseFilter filter)
{
    m_filter = std::move(filter);
    // The previewed item may not be in the newly filtered list. The preview goes and the rows are
    // marked before the signal, so QML reads a consistent state. Choosing the same filter again
    // also clears the preview.
    clearPreview();
    rebuildRows();
    emit contentChanged();
}

void CatalogueScreenState::tapAll()
{
    // On a compact window this screen's own filter stays untouched, and without actions the tap
    // does nothing.
    if (wide())
        setFilter(BrowseFilter::all());
    else if (m_actions)
        m_actions->openListPage(kind(), BrowseFilter::all());
}

void CatalogueScreenState::tapFavorites()
{
    if (wide())
        setFilter(BrowseFilter::favoritesOnly());
    else if (m_actions)
        m_actions->openListPage(kind(), BrowseFilter::favoritesOnly());
}

void CatalogueScreenState::tapRecents()
{
    if (wide())
        setFilter(BrowseFilter::recentsOnly());
    else if (m_actions)
        m_actions->openListPage(kind(), BrowseFilter::recentsOnly());
}

void CatalogueScreenState::tapCategory(const QString &category)
{
    // The use is counted at any width, before the filter or page changes. The holder's usage map
    // is not read again here.
    recordCategory(category);
    if (wide())
        setFilter(BrowseFilter::ofCategory(category));
    else if (m_actions)
        m_actions->openListPage(kind(), BrowseFilter::ofCategory(category));
}

void CatalogueScreenState::longPressCategory(const QString &category)
{
    keepStep(longPressStep(category));
}

// The category is taken by value because the coroutine goes on after the caller's text may be
// gone.
QCoro::Task<void> CatalogueScreenState::longPressStep(QString category)
{
    if (!m_dialogs || !m_parental)
        co_return;
    // A compact window has no selection in place, so there is none to move away from a category
    // that becomes hidden.
    if (!wide()) {
        auto putting = putCategoryUnderControl(m_dialogs, m_parental, kind(), category);
        co_await putting;
        co_return;
    }
    // The screen can be destroyed while a dialog is awaited. The callbacks check this pointer, and
    // once it is null they report no category and nothing hidden, and change nothing.
    QPointer<CatalogueScreenState> self(this);
    // Lets the parental step ask for the selected category as it is at that moment, test whether
    // it is now hidden, and go back to all items.
    CategorySelection selection{
        [self]() -> std::optional<QString> { return self ? self->m_filter.category : std::nullopt; },
        [self](const QString &name) { return self && self->categoryHidden(name); },
        [self] {
            if (self)
                self->setFilter(BrowseFilter::all());
        }};
    if (isFilms(kind())) {
        auto putting = putFilmCategoryUnderControl(m_dialogs, m_parental, category, selection);
        co_await putting;
    } else {
        auto putting = putSeriesCategoryUnderControl(m_dialogs, m_parental, category, selection);
        co_await putting;
    }
}

int OpenedItem::take(const std::function<QString(int)> &idAt)
{
    // The row is valid only if it still shows the remembered id. With row 7 and id "42" the result
    // is 7 while row 7 holds "42", and -1 once the list has shifted. Either way the memory is
    // cleared, so a second call gives -1.
    const int found = row >= 0 && idAt(row) == id ? row : -1;
    row = -1;
    id.clear();
    return found;
}

void CatalogueScreenState::tapPoster(int row)
{
    keepStep(tapItem(row));
}

void CatalogueScreenState::focusPoster(int row)
{
    previewRow(row);
}

void CatalogueScreenState::openPreviewed()
{
    keepStep(openPreviewedItem());
}

NoticeCenter &CatalogueScreenState::noticeCenter() const
{
    // The notice centre set on the screen is preferred, with the shared one as the fallback.
    return m_notices ? *m_notices : notices();
}

void CatalogueScreenState::retry()
{
    if (canRetry())
        retryDownload();
}

void CatalogueScreenState::openCategoryOrder()
{
    if (m_actions)
        m_actions->openCategoryOrder(kind());
}

void CatalogueScreenState::keepStep(QCoro::Task<void> step)
{
    // Replaces the handle of the previous step, so lastStep waits for the newest one only.
    m_step = std::make_shared<QCoro::Task<void>>(std::move(step));
}

QCoro::Task<void> CatalogueScreenState::lastStep()
{
    // The local copy keeps the awaited task alive if keepStep replaces the member in the meantime.
    std::shared_ptr<QCoro::Task<void>> step = m_step;
    if (step)
        co_await *step;
}

// --- CatalogueScreenOf

template <typename T>
void CatalogueScreenOf<T>::attach(CatalogueHolder<T> *holder)
{
    if (holder == m_holder)
        return;
    QObject::disconnect(m_changes);
    // Dropped before the holder is replaced, so that the old holder loses its list user and is no
    // longer followed.
    m_use.reset();
    m_holder = holder;
    if (m_holder) {
        m_changes = QObject::connect(m_holder, &HolderBase::changed, this, [this] {
            // The rows come first, so whatever QML reads on the signal matches them.
            rebuildRows();
            emit contentChanged();
        });
        // open() may have run before there was a holder, or with another one, so the use starts
        // here for the new one.
        if (isOpen())
            startUse();
    }
    rebuildRows();
    emit inputsChanged();
    emit contentChanged();
}

template <typename T>
CatalogueStatus CatalogueScreenOf<T>::status() const
{
    return m_holder ? m_holder->state().status : CatalogueStatus::idle;
}

template <typename T>
bool CatalogueScreenOf<T>::listEmpty() const
{
    return !m_holder || m_holder->state().list->isEmpty();
}

template <typename T>
void CatalogueScreenOf<T>::startUse()
{
    // One use per holder: attach resets it before it sets another.
    if (!m_holder || m_use)
        return;
    m_use = std::make_unique<CatalogueListUse<T>>(m_holder);
    m_use->loadAndFollow();
}

template <typename T>
void CatalogueScreenOf<T>::refreshUsage()
{
    if (m_holder)
        m_holder->refreshUsage();
}

template <typename T>
void CatalogueScreenOf<T>::retryDownload()
{
    // Without the missing-only flag, so every active playlist's catalogue is downloaded again. The
    // task is not awaited; its outcome shows in the holder's state.
    if (m_holder)
        m_holder->download();
}

template <typename T>
void CatalogueScreenOf<T>::recordCategory(const QString &category)
{
    if constexpr (std::is_same_v<T, Film>)
        recordFilmCategoryUse(category);
    else
        recordSeriesCategoryUse(category);
}

template <typename T>
bool CatalogueScreenOf<T>::categoryHidden(const QString &category) const
{
    return m_holder && m_holder->state().isCategoryHidden(category);
}

template <typename T>
void CatalogueScreenOf<T>::clearPreview()
{
    // The record and its row are set and cleared together, because openPreviewedItem passes both
    // on.
    m_previewed.reset();
    m_previewedRow = -1;
}

template <typename T>
QStringList CatalogueScreenOf<T>::favoriteIds() const
{
    return m_holder ? m_holder->state().favouriteIds->toList() : QStringList();
}

template <typename T>
void CatalogueScreenOf<T>::longPressPoster(int row)
{
    // Only films react to a long press on a poster. The row counts within the filtered list.
    if constexpr (std::is_same_v<T, Film>) {
        const RecordPtr<T> item = shown()->tryAt(row);
        if (item && m_holder)
            toggleFavoriteFilmWithNotice(*m_holder, *item, noticeCenter(), l10n());
    } else {
        Q_UNUSED(row);
    }
}

template <typename T>
int CatalogueScreenOf<T>::favoritesCount() const
{
    return m_holder ? int(m_holder->state().favorites()->length()) : 0;
}

template <typename T>
int CatalogueScreenOf<T>::recentsCount() const
{
    return m_holder ? int(m_holder->state().recents()->length()) : 0;
}

template <typename T>
int CatalogueScreenOf<T>::visibleCount() const
{
    // Items of the controlled part of the partition are left out.
    return m_holder ? int(m_holder->state().parentalPartition()->visible->length()) : 0;
}

template <typename T>
void CatalogueScreenOf<T>::rebuildRows()
{
    if (!m_holder) {
        m_categories->setRows(nullptr, {}, std::nullopt);
        return;
    }
    // A copy, because the count function below stays in the model after this call. Names and
    // counts thus come from the same state until the next rebuild.
    const CatalogueState<T> state = m_holder->state();
    std::optional<QString> selected;
    // On a compact window a category opens a page of its own, so no row is marked here.
    if (wide())
        selected = filter().category;
    m_categories->setRows(state.orderedCategories(),
                          [state](const QString &category) { return state.categoryItemCount(category); }, selected);
}

template <typename T>
CatalogueListPtr<T> CatalogueScreenOf<T>::shown() const
{
    if (!m_holder)
        return emptyCatalogueList<T>();
    return shownItems(m_holder->state(), filter());
}

template <typename T>
CatalogueListModel *CatalogueScreenOf<T>::shownItemsModel() const
{
    // The cast is needed because a const getter hands over the screen as non-const. An unreadable
    // row makes the holder reopen its list if that is stale.
    return modelOfList(m_shownModel, shown(), const_cast<CatalogueScreenOf *>(this), reopenStaleListOf(m_holder.data()));
}

template <typename T>
void CatalogueScreenOf<T>::previewRow(int row)
{
    const RecordPtr<T> item = shown()->tryAt(row);
    // Compared by id, so focusing the poster already previewed emits nothing.
    if (!item || (m_previewed && m_previewed->id() == item->id()))
        return;
    m_previewed = item;
    m_previewedRow = row;
    emit contentChanged();
}

template <typename T>
QString CatalogueScreenOf<T>::shownIdAt(int row) const
{
    const RecordPtr<T> item = shown()->tryAt(row);
    return item ? item->id() : QString();
}

template <typename T>
QCoro::Task<void> CatalogueScreenOf<T>::tapItem(int row)
{
    // The record is fetched at the moment of the tap and passed along, so a later change of the
    // list can't swap the item under the same row.
    return tapRecord(shown()->tryAt(row), row);
}

template <typename T>
QCoro::Task<void> CatalogueScreenOf<T>::openPreviewedItem()
{
    return tapRecord(m_previewed, m_previewedRow);
}

// A film on a compact window opens its details at once. Otherwise the first tap previews and a tap
// on the previewed item acts: a film plays, a series opens its details, whatever the width for
// series.
template <typename T>
QCoro::Task<void> CatalogueScreenOf<T>::tapRecord(RecordPtr<T> item, int row)
{
    if (!item)
        co_return;
    QPointer<CatalogueScreenOf> self(this);
    if constexpr (std::is_same_v<T, Film>) {
        if (!wide()) {
            m_opened = {row, item->id()};
            if (m_actions)
                m_actions->openFilmDetails(*item, kFilmsTab, false);
            co_return;
        }
    }
    // With A previewed, a tap on B only moves the preview to B, and a second tap on B goes on
    // below.
    if (!m_previewed || m_previewed->id() != item->id()) {
        m_previewed = item;
        m_previewedRow = row;
        emit contentChanged();
        co_return;
    }
    if (!m_actions)
        co_return;
    // Remembered before leaving, so that the focus can return to this poster.
    m_opened = {row, item->id()};
    if constexpr (std::is_same_v<T, Film>) {
        // Recorded before the playing is awaited, so the film counts as opened however that ends.
        // The record pointer held by the coroutine keeps the item valid while the holder
        // publishes.
        if (m_holder)
            m_holder->recordOpened(*item);
        auto playing = m_actions->playFilmAskingResume(*item);
        co_await playing;
    } else {
        auto opening = m_actions->openSeriesDetails(*item, kSeriesTab, true);
        co_await opening;
    }
    // The screen may have gone during the wait, so the members are reached only through the
    // guarded pointer.
    if (self)
        emit self->contentChanged();
}

// --- CatalogueListPageState

CatalogueListPageState::CatalogueListPageState(QObject *parent) : QObject(parent)
{
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &CatalogueListPageState::contentChanged);
}

const AppLocalizations &CatalogueListPageState::l10n() const
{
    if (App *app = App::instance())
        return app->localizations();
    return currentLocalizations();
}

NoticeCenter &CatalogueListPageState::noticeCenter() const
{
    return m_notices ? *m_notices : notices();
}

void CatalogueListPageState::setActionsObject(NavigatorCatalogueActions *actions)
{
    if (actions == m_actions.object())
        return;
    m_actions.setObject(actions);
    emit inputsChanged();
}

void CatalogueListPageState::setFilter(const BrowseFilter &filter)
{
    // An unchanged filter emits nothing, which also covers the three setters below that go through
    // this one.
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit inputsChanged();
    emit contentChanged();
}

void CatalogueListPageState::setCategory(const QString &category)
{
    BrowseFilter next = m_filter;
    // An empty text from QML clears the category; the other filter fields are kept.
    next.category = category.isEmpty() ? std::nullopt : std::optional<QString>(category);
    setFilter(next);
}

void CatalogueListPageState::setFavorites(bool on)
{
    BrowseFilter next = m_filter;
    next.favorites = on;
    setFilter(next);
}

void CatalogueListPageState::setRecents(bool on)
{
    BrowseFilter next = m_filter;
    next.recents = on;
    setFilter(next);
}

void CatalogueListPageState::setTab(int tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    // Both signals are needed: the tab is an input, and crossing between -1 and a real tab also
    // changes the title and the items.
    emit inputsChanged();
    emit contentChanged();
}

QString CatalogueListPageState::title() const
{
    // A category page is titled with the category itself, even if the favourites or recents flag
    // is set.
    if (isCategoryPage())
        return category();
    return browseFilterTitle(l10n(), kind(), m_filter);
}

QString CatalogueListPageState::countLine() const
{
    return catalogueCountLine(l10n(), kind(), itemCount());
}

template <typename T>
void CatalogueListPageOf<T>::attach(CatalogueHolder<T> *holder)
{
    if (holder == m_holder)
        return;
    // Ends the signals of the former holder before the pointer is replaced.
    QObject::disconnect(m_changes);
    m_holder = holder;
    if (m_holder)
        m_changes = QObject::connect(m_holder, &HolderBase::changed, this, [this] { emit contentChanged(); });
    emit inputsChanged();
    emit contentChanged();
}

template <typename T>
CatalogueListPtr<T> CatalogueListPageOf<T>::items() const
{
    if (!m_holder)
        return emptyCatalogueList<T>();
    if (isCategoryPage())
        return m_holder->state().ofCategory(category());
    return shownItems(m_holder->state(), filter());
}

template <typename T>
CatalogueListModel *CatalogueListPageOf<T>::itemsModel() const
{
    return modelOfList(m_model, items(), const_cast<CatalogueListPageOf *>(this), reopenStaleListOf(m_holder.data()));
}

template <typename T>
QStringList CatalogueListPageOf<T>::favoriteIds() const
{
    return m_holder ? m_holder->state().favouriteIds->toList() : QStringList();
}

template <typename T>
QString CatalogueListPageOf<T>::itemIdAt(int row) const
{
    // A row without a record gives an empty id, so a remembered poster that has gone no longer
    // matches.
    const RecordPtr<T> item = items()->tryAt(row);
    return item ? item->id() : QString();
}

template <typename T>
void CatalogueListPageOf<T>::tapItem(int row)
{
    const RecordPtr<T> item = items()->tryAt(row);
    if (!item || !m_actions)
        return;
    m_opened = {row, item->id()};
    // For a film on a list page this is 2, for a series 3; a category page of tab 0 gives 0.
    const int detailsTab = isCategoryPage() ? tab() : (std::is_same_v<T, Film> ? kFilmsTab : kSeriesTab);
    if constexpr (std::is_same_v<T, Film>)
        m_actions->openFilmDetails(*item, detailsTab, isCategoryPage());
    else
        m_actions->openSeriesDetails(*item, detailsTab, isCategoryPage());
}

template <typename T>
void CatalogueListPageOf<T>::longPressItem(int row)
{
    if constexpr (std::is_same_v<T, Film>) {
        const RecordPtr<T> item = items()->tryAt(row);
        if (item && m_holder)
            toggleFavoriteFilmWithNotice(*m_holder, *item, noticeCenter(), l10n());
    } else {
        Q_UNUSED(row);
    }
}

template class CatalogueListPageOf<Film>;
template class CatalogueListPageOf<Series>;

FilmsScreenState::FilmsScreenState(QObject *parent) : CatalogueScreenOf<Film>(parent) {}

SeriesScreenState::SeriesScreenState(QObject *parent) : CatalogueScreenOf<Series>(parent) {}

template class CatalogueListUse<Film>;
template class CatalogueListUse<Series>;
// The member bodies are in this source file, so both item types are instantiated here for the
// units that only see the header.
template class CatalogueScreenOf<Film>;
template class CatalogueScreenOf<Series>;

} // namespace telvora

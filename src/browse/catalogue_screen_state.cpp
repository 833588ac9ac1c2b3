/*
 * Runs the films and series home screens, turning the page's inputs and taps into a filter, a
 * preview or a page opened elsewhere. The base class keeps the width, the filter and the last
 * step, and calls down into CatalogueScreenOf for whatever reads the holder's records. A new
 * filter drops the preview and rebuilds the category rows before the signals go out, so that
 * bindings read matching values. The list use starts once the screen is open and has a holder,
 * whichever comes first.
 */
#include "browse/catalogue_screen_state.h"

#include "browse/navigator_catalogue_actions.h"
#include "browse/live_browse.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/grid_layouts.h"
#include "shell/ui/notice_center.h"

namespace telvora {

namespace {

constexpr double kPanelFactor = 0.24;
constexpr double kPanelMaximum = 300;

} // namespace

// --- CatalogueScreenState

CatalogueScreenState::CatalogueScreenState(CatalogueKind kind, QObject *parent)
    : QObject(parent), m_categories(new CatalogueCategoryRows(this)), m_kind(kind)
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
    // The width class is read on both sides of the change: only a switch between compact and wide
    // alters the rows and content, while other widths just signal the inputs.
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

QString CatalogueScreenState::panelText() const
{
    return catalogueScreenPanelText(l10n(), kind(), panel());
}

QString CatalogueScreenState::title() const
{
    return kind() == CatalogueKind::movies ? l10n().tx(QStringLiteral("Movies"), QStringLiteral("Films"))
                                           : l10n().tx(QStringLiteral("Series"), QStringLiteral("Séries"));
}

QString CatalogueScreenState::allLabel() const
{
    return browseFilterTitle(l10n(), kind(), BrowseFilter::all());
}

QString CatalogueScreenState::countLine() const
{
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
    // Without a holder yet, startUse() does nothing, and setHolder() calls it later because this
    // flag is set.
    m_open = true;
    startUse();
}

void CatalogueScreenState::firstFrame()
{
    if (m_open)
        refreshUsage();
}

void CatalogueScreenState::setFilter(BrowseFilter filter)
{
    // Stored first because rebuildRows() reads the selected category from it. Equal filters are
    // not skipped, so choosing the current one again still drops the preview.
    m_filter = std::move(filter);
    clearPreview();
    rebuildRows();
    emit contentChanged();
    emit shownItemsChanged();
}

// Wide, the filter changes in place; compact, a list page opens and this state's own filter stays
// as it was. The favourites, recents and category taps choose the same way.
void CatalogueScreenState::tapAll()
{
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
    // Recorded before the layout is looked at, so the use counts in both layouts, even with no
    // actions set.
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

// The category is taken by value because the coroutine may still need it after the caller's string
// is gone.
QCoro::Task<void> CatalogueScreenState::longPressStep(QString category)
{
    if (!m_dialogs || !m_parental)
        co_return;
    if (!wide()) {
        auto putting = putCategoryUnderControl(m_dialogs, m_parental, kind(), category);
        co_await putting;
        co_return;
    }
    auto putting = putPanelCategoryUnderControl(category);
    co_await putting;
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

// QCoro tasks start when called, so the step has already run up to its first wait by the time it
// is kept here. A newer step takes the place of the previous one.
void CatalogueScreenState::keepStep(QCoro::Task<void> step)
{
    m_step = std::make_shared<QCoro::Task<void>>(std::move(step));
}

QCoro::Task<void> CatalogueScreenState::lastStep()
{
    // The local copy keeps this task alive while it is awaited, even if another tap replaces
    // m_step meanwhile.
    std::shared_ptr<QCoro::Task<void>> step = m_step;
    if (step)
        co_await *step;
}

// --- CatalogueScreenOf

template <typename T>
void CatalogueScreenOf<T>::setHolder(Holder *holder)
{
    if (holder == m_holder)
        return;
    // The old holder may live on, and its changes would otherwise still rebuild the rows here.
    QObject::disconnect(m_changes);
    // startUse() returns early while m_use is set, so the old use must go first or the new holder
    // would get none.
    m_use.reset();
    m_holder = holder;
    if (m_holder) {
        m_changes = QObject::connect(m_holder, &HolderBase::changed, this, [this] {
            rebuildRows();
            emit contentChanged();
            emit shownItemsChanged();
        });
        if (isOpen())
            startUse();
    }
    rebuildRows();
    emit inputsChanged();
    emit contentChanged();
    emit shownItemsChanged();
}

template <typename T>
CatalogueScreenPanel CatalogueScreenOf<T>::panel() const
{
    if (!m_holder)
        return catalogueScreenPanel(CatalogueStatus::idle, true);
    const CatalogueState<T> &state = m_holder->state();
    return catalogueScreenPanel(state.status, state.list->isEmpty());
}

template <typename T>
void CatalogueScreenOf<T>::startUse()
{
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
    if (m_holder)
        m_holder->download();
}

template <typename T>
QCoro::Task<void> CatalogueScreenOf<T>::putPanelCategoryUnderControl(QString category)
{
    // The state may go while the task waits, so each callback checks this weak pointer and then
    // gives no category, nothing hidden or no filter change. They read the filter and the holder
    // when called, not when the press began.
    QPointer<CatalogueScreenOf> self(this);
    CategorySelection selection{
        [self]() -> std::optional<QString> { return self ? self->filter().category : std::nullopt; },
        [self](const QString &name) {
            return self && self->m_holder && self->m_holder->state().isCategoryHidden(name);
        },
        [self] {
            if (self)
                self->setFilter(BrowseFilter::all());
        }};
    return Kind::putCategoryUnderControl(dialogs(), parental(), std::move(category), std::move(selection));
}

template <typename T>
void CatalogueScreenOf<T>::clearPreview()
{
    m_previewed.reset();
    m_previewedRow = -1;
}

template <typename T>
QStringList CatalogueScreenOf<T>::favouriteIds() const
{
    return m_holder ? m_holder->state().favouriteIds->toList() : QStringList();
}

template <typename T>
void CatalogueScreenOf<T>::longPressPoster(int row)
{
    if (!Kind::longPressTogglesFavorite)
        return;
    const RecordPtr<T> item = shown()->tryAt(row);
    if (item && m_holder)
        toggleFavoriteWithNotice<T>(*m_holder, *item, noticeCenter(), l10n());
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

// Counts what parental control leaves visible, whatever the filter; shownCount() follows the
// filter instead.
template <typename T>
int CatalogueScreenOf<T>::visibleCount() const
{
    return m_holder ? int(m_holder->state().parentalPartition()->visible->length()) : 0;
}

template <typename T>
void CatalogueScreenOf<T>::rebuildRows()
{
    if (!m_holder) {
        m_categories->setRows(nullptr, {}, std::nullopt);
        return;
    }
    // A copy, not a reference: the lambda keeps it, so the counts come from the same state as the
    // category order even after the holder has moved on.
    const CatalogueState<T> state = m_holder->state();
    std::optional<QString> selected;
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
    return modelOfList(m_shownModel, shown(), const_cast<CatalogueScreenOf *>(this),
                       reopenStaleListOf<T>(m_holder.data()));
}

template <typename T>
void CatalogueScreenOf<T>::previewRow(int row)
{
    const RecordPtr<T> item = shown()->tryAt(row);
    // Compared by id, so focusing the previewed item again sends no signal, even if its record is
    // a new one. A row without an item keeps the earlier preview.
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
    return tapRecord(shown()->tryAt(row), row);
}

template <typename T>
QCoro::Task<void> CatalogueScreenOf<T>::openPreviewedItem()
{
    return tapRecord(m_previewed, m_previewedRow);
}

// For films in compact, a tap on row 4 stores {4, id} and calls openFilmDetails(film, 2, false) at
// once. Otherwise the first tap only previews, and a second on the same id opens: a film plays, a
// series calls openSeriesDetails(series, 3, true). The record is passed by value so that the
// coroutine keeps it alive across the wait.
template <typename T>
QCoro::Task<void> CatalogueScreenOf<T>::tapRecord(RecordPtr<T> item, int row)
{
    if (!item)
        co_return;
    QPointer<CatalogueScreenOf> self(this);
    if (Kind::compactTapOpensDetails && !wide()) {
        // Kept before the page opens, so that takeReturnFocusRow() can find the poster on the way
        // back.
        m_opened = {row, item->id()};
        if (m_actions)
            Kind::openDetails(*m_actions.get(), *item, Kind::tab, false);
        co_return;
    }
    if (!m_previewed || m_previewed->id() != item->id()) {
        m_previewed = item;
        m_previewedRow = row;
        emit contentChanged();
        co_return;
    }
    if (!m_actions)
        co_return;
    m_opened = {row, item->id()};
    auto opening = Kind::openPreviewed(*m_actions.get(), m_holder.data(), *item);
    co_await opening;
    // The player or page can stay open longer than this state lives, so the signal goes out only
    // if it still exists.
    if (self)
        emit self->contentChanged();
}

// The header declares these extern and the member bodies are only here, so another item type needs
// its own line in both places.
template class CatalogueScreenOf<Film>;
template class CatalogueScreenOf<Series>;

} // namespace telvora

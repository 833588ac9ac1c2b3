/*
 * Drives the search screen from typed text to shown rows and opened results. Text becomes the
 * query after a pause or on submit; query, scope, guide status and the revisions of the catalogues
 * then meet in rebuild(), which starts an asynchronous search when they differ from the last
 * inputs. A serial number lets only the newest search set the rows. Nothing is searched before
 * start(), which runs at construction with given sources, or once all three holders are set.
 * Opening a row first makes a plain description of the target, which is then recorded and passed
 * to the opener.
 */
#include "browse/search_screen_state.h"

#include "base/clock.h"
#include "browse/browse_log.h"
#include "browse/catalogue_holder.h"
#include "browse/search_result_opener.h"
#include "catalogue/catalogue_space.h"
#include "catalogue/channel_item.h"
#include "library/usage_store.h"
#include "shell/app.h"
#include "shell/localization.h"

namespace telvora {

QString searchScopeLabel(SearchScope scope, const AppLocalizations &l)
{
    switch (scope) {
    case SearchScope::all:
        return l.tx(QStringLiteral("All"), QStringLiteral("Tout"));
    case SearchScope::categories:
        return l.tx(QStringLiteral("Channel categories"), QStringLiteral("Catégories de chaînes"));
    case SearchScope::channels:
        return l.tx(QStringLiteral("Channels"), QStringLiteral("Chaînes"));
    case SearchScope::programs:
        return l.tx(QStringLiteral("Programmes"), QStringLiteral("Programmes"));
    case SearchScope::movieCategories:
        return l.tx(QStringLiteral("Movie categories"), QStringLiteral("Catégories de films"));
    case SearchScope::movies:
        return l.tx(QStringLiteral("Movies"), QStringLiteral("Films"));
    case SearchScope::seriesCategories:
        return l.tx(QStringLiteral("Series categories"), QStringLiteral("Catégories de séries"));
    case SearchScope::series:
        return l.tx(QStringLiteral("Series"), QStringLiteral("Séries"));
    }
    return {};
}

namespace {

// The chips in display order.
constexpr SearchScope kChipScopes[] = {SearchScope::all,     SearchScope::categories,      SearchScope::channels,
                                       SearchScope::programs, SearchScope::movieCategories, SearchScope::movies,
                                       SearchScope::seriesCategories, SearchScope::series};

} // namespace

// Only describes the opening and changes nothing itself. Headings, notes and loading rows give
// nullopt, which open() takes as nothing to do. The layout picks the route and tab: a film goes by
// the standard route with tab 2 when compact, and by the plain route with tab 1 otherwise.
std::optional<SearchOpening> searchOpeningFor(const SearchRow &row, bool compact)
{
    SearchOpening o;
    // Shared by channel and programme rows, so a programme opens its channel within the list that
    // its row carries.
    const auto channel = [&](const ChannelPtr &ch, const ChannelZapList &list) {
        o.channel = ch;
        o.list = list;
        // Recorded on both layouts: a channel opened from the results counts as played.
        o.record = SearchRecord::channelPlayed;
        if (compact) {
            o.destination = SearchDestination::compactChannelPage;
            o.route = SearchRouteKind::page;
        } else {
            o.destination = SearchDestination::liveChannelPage;
            o.route = SearchRouteKind::plain;
            o.tab = 1;
        }
        return o;
    };
    if (const auto *r = std::get_if<ChannelRow>(&row))
        return channel(r->channel, r->list);
    if (const auto *r = std::get_if<ProgrammeRow>(&row))
        return channel(r->channel, r->list);
    if (const auto *r = std::get_if<FilmRow>(&row)) {
        o.destination = SearchDestination::filmDetails;
        o.film = r->film;
        o.route = compact ? SearchRouteKind::standard : SearchRouteKind::plain;
        o.tab = compact ? 2 : 1;
        return o;
    }
    if (const auto *r = std::get_if<SeriesRow>(&row)) {
        o.destination = SearchDestination::seriesDetails;
        o.series = r->series;
        o.route = compact ? SearchRouteKind::standard : SearchRouteKind::plain;
        o.tab = compact ? 3 : 1;
        return o;
    }
    if (const auto *r = std::get_if<CategoryRow>(&row)) {
        o.category = r->name;
        o.route = compact ? SearchRouteKind::standard : SearchRouteKind::plain;
        o.tab = compact ? 0 : 1;
        switch (r->kind) {
        case CatalogueKind::live:
            o.destination = compact ? SearchDestination::channelListPage : SearchDestination::channelCategoryPage;
            // On the compact layout a category of channels asks for no record, while film and
            // series categories ask for one on both layouts.
            o.record = compact ? SearchRecord::none : SearchRecord::channelCategoryUse;
            break;
        case CatalogueKind::movies:
            o.destination = compact ? SearchDestination::filmListPage : SearchDestination::filmCategoryPage;
            o.record = SearchRecord::filmCategoryUse;
            break;
        case CatalogueKind::series:
            o.destination = compact ? SearchDestination::seriesListPage : SearchDestination::seriesCategoryPage;
            o.record = SearchRecord::seriesCategoryUse;
            break;
        }
        return o;
    }
    return std::nullopt;
}

HolderSearchSources::HolderSearchSources(ChannelsHolder &channels, FilmsHolder &films, SeriesHolder &series,
                                         QObject *parent)
    : SearchSources(parent), m_channels(&channels), m_films(&films), m_series(&series)
{
    // The holders' signals are passed on as the interface's own, so the screen state can listen
    // without knowing about holders.
    connect(m_channels, &HolderBase::changed, this, &SearchSources::channelsChanged);
    connect(m_films, &HolderBase::changed, this, &SearchSources::filmsChanged);
    connect(m_series, &HolderBase::changed, this, &SearchSources::seriesChanged);
}

ChannelsState HolderSearchSources::channelsState() const { return m_channels->state(); }
FilmsState HolderSearchSources::filmsState() const { return m_films->state(); }
SeriesState HolderSearchSources::seriesState() const { return m_series->state(); }
void HolderSearchSources::loadFilms() { m_films->load(); }
void HolderSearchSources::loadSeries() { m_series->load(); }

void HolderSearchSources::record(const SearchOpening &opening)
{
    switch (opening.record) {
    case SearchRecord::none:
        break;
    case SearchRecord::channelPlayed:
        // The channel is dereferenced unchecked: an opening with this record must carry one, as
        // searchOpeningFor() does by setting both together.
        m_channels->recordChannelPlayed(*opening.channel);
        break;
    case SearchRecord::channelCategoryUse:
        // The use is stored under the key that is active at the moment of opening; the film and
        // series calls take the category name alone.
        recordChannelCategoryUse(m_channels->state().activeKey, opening.category);
        break;
    case SearchRecord::filmCategoryUse:
        recordFilmCategoryUse(opening.category);
        break;
    case SearchRecord::seriesCategoryUse:
        recordSeriesCategoryUse(opening.category);
        break;
    }
}

// Leaves the state waiting: start() comes from setChannelsHolder() once all three holders are
// known.
SearchScreenState::SearchScreenState(QObject *parent) : QObject(parent), m_scheduler(&appScheduler()) {}

// Sources, guide, scheduler and language are kept as pointers and must outlive the state. An empty
// search function is replaced in start().
SearchScreenState::SearchScreenState(SearchSources &sources, SearchGuide &guide, Scheduler &scheduler,
                                     const AppLocalizations &language, SearchFunction search, QObject *parent)
    : QObject(parent), m_sources(&sources), m_guide(&guide), m_scheduler(&scheduler), m_language(&language),
      m_search(std::move(search))
{
    start();
}

SearchScreenState::~SearchScreenState()
{
    // Done in the destructor's body, while the members still exist: the state's own guide and
    // sources must be there to be unsubscribed from.
    stop();
}

void SearchScreenState::setChannelsHolder(ChannelsHolder *holder)
{
    // The holders are fixed once the state has started, because the sources and the guide are
    // built from them.
    if (m_channelsHolder == holder || m_started)
        return;
    m_channelsHolder = holder;
    emit holdersChanged();
    // The holders may come in any order; the film and series setters come back through here, and
    // the call that completes the three starts the state.
    if (m_channelsHolder && m_filmsHolder && m_seriesHolder) {
        m_ownSources = std::make_unique<HolderSearchSources>(*m_channelsHolder, *m_filmsHolder, *m_seriesHolder);
        m_ownGuide = std::make_unique<PlaylistSearchGuide>(m_channelsHolder->service());
        m_sources = m_ownSources.get();
        m_guide = m_ownGuide.get();
        start();
        makeOwnOpener();
    }
}

void SearchScreenState::setNavigator(Navigator *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    emit holdersChanged();
    makeOwnOpener();
}

void SearchScreenState::setCatalogue(CatalogueNavigation *catalogue)
{
    if (m_catalogue == catalogue)
        return;
    m_catalogue = catalogue;
    emit holdersChanged();
    makeOwnOpener();
}

void SearchScreenState::makeOwnOpener()
{
    // Each setter that could supply the last missing part calls this, and only the first call with
    // everything present builds the opener. Without own sources, as when they were given to the
    // constructor, none is built.
    if (!m_navigator || !m_ownSources || !m_catalogue || m_ownOpener)
        return;
    m_ownOpener = std::make_unique<NavigatorSearchOpener>(*m_navigator, *m_catalogue);
    m_opener = m_ownOpener.get();
}

void SearchScreenState::setFilmsHolder(FilmsHolder *holder)
{
    if (m_filmsHolder == holder || m_started)
        return;
    m_filmsHolder = holder;
    emit holdersChanged();
    ChannelsHolder *channels = m_channelsHolder;
    // The channels holder is taken out and set again so that its setter sees a change and tests
    // for completeness; with the same pointer it would return at once. If no channels holder is
    // set yet, the call does nothing.
    m_channelsHolder = nullptr;
    setChannelsHolder(channels);
}

void SearchScreenState::setSeriesHolder(SeriesHolder *holder)
{
    if (m_seriesHolder == holder || m_started)
        return;
    m_seriesHolder = holder;
    emit holdersChanged();
    ChannelsHolder *channels = m_channelsHolder;
    m_channelsHolder = nullptr;
    setChannelsHolder(channels);
}

void SearchScreenState::start()
{
    // Set before anything else, because rebuild() and ensureGuideLoaded() return at once while it
    // is false.
    m_started = true;
    if (!m_search)
        m_search = [](SearchRequest request, const SearchGuide &guide, const AppLocalizations &l) {
            return searchCatalogues(std::move(request), guide, l);
        };
    // These two counts are taken back in stop() and have to stay paired with it.
    ++openFilmScreens();
    ++openSeriesScreens();
    // Taken before listening, so that the first channel change has something to be compared with.
    m_channelFields = m_sources->channelsState().browseFields();
    connect(m_sources, &SearchSources::channelsChanged, this, &SearchScreenState::onChannelsChanged);
    // The first scope searches films and series too: their lists are loaded when the screen
    // opens (a films screen may never have been opened), and again whenever a holder is back to
    // idle (the active playlists changed); nothing else would end "Loading the catalogue…".
    connect(m_sources, &SearchSources::filmsChanged, this, [this] {
        // rebuild() compares revision numbers and not the lists, so without this step a changed
        // film list would look like the old inputs.
        ++m_filmsRevision;
        // If the load reports a change before it returns, this handler runs again inside itself.
        // The batch then holds back the rebuilds of both runs and makes one when the outer run
        // ends.
        const Batch batch(*this);
        if (m_sources->filmsState().status == CatalogueStatus::idle)
            m_sources->loadFilms();
        rebuild();
    });
    connect(m_sources, &SearchSources::seriesChanged, this, [this] {
        ++m_seriesRevision;
        const Batch batch(*this);
        if (m_sources->seriesState().status == CatalogueStatus::idle)
            m_sources->loadSeries();
        rebuild();
    });
    // The listener captures this bare, so stop() has to remove it before the state goes.
    m_guideListener = m_guide->addGuideChangesListener([this](int) { rebuild(); });
    // Both loads are asked for before the batch ends, so the first rebuild already sees the states
    // they leave behind.
    const Batch batch(*this);
    m_sources->loadFilms();
    m_sources->loadSeries();
    rebuild();
}

void SearchScreenState::stop()
{
    if (!m_started)
        return;
    // Clearing the started flag turns later rebuilds into no-ops. The shared alive flag is for the
    // coroutines and the debounce callback: they hold copies of its pointer and can read it after
    // the state is gone.
    m_started = false;
    *m_alive = false;
    --openFilmScreens();
    --openSeriesScreens();
    m_guide->removeGuideChangesListener(m_guideListener);
    m_debounce.cancel();
    disconnect(m_sources, nullptr, this, nullptr);
}

const AppLocalizations &SearchScreenState::language() const
{
    if (m_language)
        return *m_language;
    if (App *app = App::instance())
        return app->localizations();
    return currentLocalizations();
}

QString SearchScreenState::guideStatusName() const
{
    switch (m_guideStatus) {
    case GuideStatus::idle:
        return QStringLiteral("idle");
    case GuideStatus::loading:
        return QStringLiteral("loading");
    case GuideStatus::ready:
        return QStringLiteral("ready");
    // A full disk is reported to the screen under the same name as any other failure; the
    // difference stays in m_guideStatus.
    case GuideStatus::failed:
    case GuideStatus::diskFull:
        break;
    }
    return QStringLiteral("failed");
}

QStringList SearchScreenState::chipLabels() const
{
    QStringList labels;
    for (SearchScope scope : kChipScopes)
        labels << searchScopeLabel(scope, language());
    return labels;
}

void SearchScreenState::setText(const QString &text)
{
    const QString bounded = boundedSearchQuery(text);
    // Compared after bounding, so input that comes down to the present text neither signals nor
    // restarts the wait.
    if (bounded == m_text)
        return;
    m_text = bounded;
    emit textChanged();
    if (!m_started)
        return;
    // Each change restarts the wait, so only the text left standing at the pause is searched. The
    // callback reads m_text when it fires, not when it was scheduled.
    m_debounce.cancel();
    m_debounce = m_scheduler->schedule(std::chrono::milliseconds(kSearchDebounceMs), [this, alive = m_alive] {
        if (*alive)
            applyQuery(m_text);
    });
}

SearchScreenState::Batch::~Batch()
{
    // With two nested batches the inner one lowers the depth to 1 and does nothing, and the outer
    // one reaches 0 and rebuilds once. The depth must drop first, or rebuild() would merely mark
    // itself dirty again.
    if (--state.m_batchDepth == 0 && state.m_dirty)
        state.rebuild();
}

void SearchScreenState::applyQuery(const QString &text)
{
    // A new query may also set the guide to loading, which asks for a second rebuild. The batch
    // joins them into one search that already carries the loading status.
    const Batch batch(*this);
    // Outer spaces do not make a new query: going from "news" to "news " changes the text but
    // starts no search. The scroll to the top and the guide check follow even then.
    const QString query = text.trimmed();
    if (query != m_query) {
        m_query = query;
        emit queryChanged();
        rebuild();
    }
    emit scrollToTopRequested();
    ensureGuideLoaded();
}

void SearchScreenState::firstFrameShown()
{
    // Forced, so the guide is fetched while the query is still empty, and also after an earlier
    // failure; a guide that is loading or ready is left alone.
    if (m_started)
        ensureGuideLoaded(true);
}

void SearchScreenState::submit()
{
    if (!m_started)
        return;
    // Without this the waiting callback would apply the same text a second time and scroll the
    // list again.
    m_debounce.cancel();
    applyQuery(m_text);
}

void SearchScreenState::clear()
{
    m_debounce.cancel();
    if (!m_text.isEmpty()) {
        m_text.clear();
        emit textChanged();
    }
    // The text can be filled while the query is still empty, when the debounce has not fired yet;
    // then only the text is cleared and the rows stay.
    if (!m_query.isEmpty()) {
        m_query.clear();
        emit queryChanged();
        if (m_started)
            rebuild();
    }
    emit focusFieldRequested();
}

int SearchScreenState::scopeIndex() const
{
    // A scope missing from kChipScopes would give 8, the size of the array, which is no chip's
    // index.
    const auto *found = std::find(std::begin(kChipScopes), std::end(kChipScopes), m_scope);
    return int(found - std::begin(kChipScopes));
}

void SearchScreenState::selectScope(int index)
{
    if (index >= 0 && index < int(std::size(kChipScopes)))
        selectScope(kChipScopes[index]);
}

void SearchScreenState::selectScope(SearchScope scope)
{
    if (!m_started)
        return;
    const Batch batch(*this);
    // The load is asked for before the scope is compared, so choosing the selected chip again asks
    // for it too.
    if (scope == SearchScope::movies || scope == SearchScope::movieCategories)
        m_sources->loadFilms();
    if (scope == SearchScope::series || scope == SearchScope::seriesCategories)
        m_sources->loadSeries();
    if (scope != m_scope) {
        m_scope = scope;
        emit scopeChanged();
        rebuild();
    }
    emit scrollToTopRequested();
    ensureGuideLoaded();
}

void SearchScreenState::retry()
{
    if (!m_started)
        return;
    const Batch batch(*this);
    // The focus moves first, since the notice with the retry button can vanish with the rows that
    // the new status brings.
    emit focusChipsRequested();
    // Going back to idle lifts the failed status, which would make the unforced call below return
    // without loading.
    setGuideStatus(GuideStatus::idle);
    ensureGuideLoaded();
}

void SearchScreenState::open(int index, bool compact)
{
    if (!m_rows || index < 0 || index >= int(m_rows->size()))
        return;
    // The opening holds its own copies, so it does not depend on m_rows staying the same while it
    // is recorded and opened.
    const std::optional<SearchOpening> opening = searchOpeningFor((*m_rows)[size_t(index)], compact);
    if (!opening)
        return;
    emit releaseFieldFocusRequested();
    if (m_sources)
        m_sources->record(*opening);
    if (m_opener)
        m_opener->openSearchResult(*opening);
}

void SearchScreenState::setGuideStatus(GuideStatus status)
{
    if (status == m_guideStatus)
        return;
    m_guideStatus = status;
    emit guideStatusChanged();
    rebuild();
}

void SearchScreenState::ensureGuideLoaded(bool force)
{
    // Without such a playlist even a forced call does nothing, and the status stays as it is.
    if (!m_started || !m_guide->hasActiveXtreamPlaylist())
        return;
    // Unforced, the guide is wanted only when it can matter to the result: "news" under all or
    // programmes asks for it, while the same query under movies does not.
    const bool asked =
        force || ((m_scope == SearchScope::all || m_scope == SearchScope::programs) && !m_query.isEmpty());
    // After a failure, the disk's too, only Retry (or a forced load) asks again: a guide that
    // could not be downloaded or stored is not downloaded whole again for every query typed.
    const bool failed = m_guideStatus == GuideStatus::failed || m_guideStatus == GuideStatus::diskFull;
    if (!asked || m_guideStatus == GuideStatus::loading || m_guideStatus == GuideStatus::ready || (failed && !force))
        return;
    // Set before the coroutine starts, because that runs at once up to its first suspension: a
    // refresh ending immediately would otherwise have its result overwritten with loading. It also
    // turns away further calls meanwhile.
    setGuideStatus(GuideStatus::loading);
    loadGuide();
}

QCoro::Task<void> SearchScreenState::loadGuide()
{
    // The coroutine can outlast the state, so it keeps its own copy of the flag and touches no
    // member after the wait until it has read it.
    const std::shared_ptr<bool> alive = m_alive;
    GuideStatus loaded = GuideStatus::ready;
    try {
        auto refreshing = m_guide->refreshGuide();
        // The disk error has to be caught before the general handler, which would otherwise take
        // it as a plain failure.
        co_await refreshing;
    } catch (const CatalogueDiskFullError &) {
        loaded = GuideStatus::diskFull;
    } catch (...) {
        qCDebug(lcBrowse, "the programme guide could not be loaded for the search");
        loaded = GuideStatus::failed;
    }
    if (*alive)
        setGuideStatus(loaded);
}

void SearchScreenState::onChannelsChanged()
{
    ChannelsBrowseFields fields = m_sources->channelsState().browseFields();
    // The holder also signals changes outside the browse fields; those leave the revision alone
    // and start no new search.
    if (!browseFieldsChanged(m_channelFields, fields))
        return;
    m_channelFields = std::move(fields);
    ++m_channelsRevision;
    rebuild();
}

void SearchScreenState::rebuild()
{
    if (!m_started)
        return;
    // Inside a batch the request is only remembered; the destructor of the outermost batch carries
    // it out.
    if (m_batchDepth > 0) {
        m_dirty = true;
        return;
    }
    m_dirty = false;
    const Inputs inputs{m_query,          m_scope,         m_guideStatus,   m_guide->guideChanges(),
                        m_channelsRevision, m_filmsRevision, m_seriesRevision};
    // Several signals can report the same state of things, and a repeated search would only
    // replace the rows with equal ones.
    if (m_lastInputs && *m_lastInputs == inputs)
        return;
    m_lastInputs = inputs;
    // Raised for an empty query as well: if search 4 is still running when the field is cleared,
    // the serial becomes 5 and the late result of 4 cannot replace the hint.
    const quint64 serial = ++m_inputsSerial;
    if (m_query.isEmpty()) {
        setRows({NoteRow{language().tx(
                             QStringLiteral("Type to search your channels, programmes, movies, series and their categories."),
                             QStringLiteral("Tapez pour rechercher dans vos chaînes, programmes, films, séries et leurs catégories.")),
                         false}});
        return;
    }
    // The request takes the catalogue states as they are now. The previous rows stay on screen
    // until the search ends, since nothing clears them here.
    runSearch(serial, SearchRequest{m_query, m_scope, m_guideStatus, m_sources->channelsState(), m_sources->filmsState(),
                                    m_sources->seriesState()});
}

QCoro::Task<void> SearchScreenState::runSearch(quint64 serial, SearchRequest request)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Copied before the request is moved into the search, because the text for no results needs it
    // afterwards.
    const QString query = request.query;
    const AppLocalizations &l = language();
    ++m_searchesStarted;
    std::optional<SearchRows> rows;
    try {
        auto searching = m_search(std::move(request), *m_guide, l);
        rows = co_await searching;
    } catch (...) {
        qCDebug(lcBrowse, "a catalogue search failed; the screen shows no results");
    }
    // The alive flag must be tested first: the serial is a member and cannot be read once the
    // state is gone.
    if (!*alive || serial != m_inputsSerial)
        co_return;
    // A search that threw leaves rows empty and shows the same text as one without matches.
    setRows(rows ? std::move(*rows) : SearchRows{NoteRow{noResultText(query, l), false}});
}

void SearchScreenState::setRows(SearchRows rows)
{
    // The order matters: the model makes its lines from m_rows, so the rows come first, then the
    // lines, and only then the signal, when listeners find both in step.
    m_rows = std::move(rows);
    m_results.rowsReplaced();
    emit rowsChanged();
}


} // namespace telvora

/*
 * Runs one search request over channels, programmes, films and series and flattens the matches
 * into a single list of display rows. searchCatalogues prepares the query, starts the tasks that
 * the scope calls for, joins them one by one, and then has Builder append the sections in display
 * order. A paged list is searched through the database, and any other form is walked in memory by
 * searchGroups. A failure in one kind is held until the others are joined, then rethrown in place
 * of the rows.
 */
#include "browse/catalogue_search.h"

#include "catalogue/db_list.h"
#include "catalogue/reader.h"
#include "catalogue/search.h"
#include "catalogue/text.h"
#include "library/channels_holder.h"
#include "shell/localization.h"

#include <exception>

namespace telvora {

// Walks the categories in the given order and, within each, the rows in ranked order, so the
// result needs no sorting afterwards. The query must already be lowercase because it is compared
// with nameLower(). An empty query matches every row, as every string contains the empty one.
template <typename T>
KindResult<T> searchGroups(CatalogueView<T> &view, const QString &lowerQuery, const QStringList &categories,
                           const UsageMapPtr &itemUsage)
{
    KindResult<T> result;
    const auto visit = [&](const QString &category) {
        const CatalogueListPtr<T> ranked = view.rankedCategory(category, itemUsage);
        const qsizetype length = ranked->length();
        for (qsizetype i = 0; i < length; ++i) {
            RecordPtr<T> row = ranked->at(i);
            if (!row->nameLower().contains(lowerQuery))
                continue;
            // Checked only once a further match turns up, so more means that a match was really
            // left out. If the limit were 100, exactly 100 matches would leave it false and the
            // 101st would set it. Returning false ends the walk over the remaining categories.
            if (result.rows.size() == size_t(kSearchKindLimit)) {
                result.more = true;
                return false;
            }
            result.rows.push_back(std::move(row));
        }
        return true;
    };
    for (const QString &category : categories) {
        // The empty name stands for the uncategorised rows, visited once at the end.
        if (!category.isEmpty() && !visit(category))
            return result;
    }
    // The answer is ignored because nothing follows; had the limit been exceeded earlier, the loop
    // would have returned already.
    visit(QString());
    return result;
}

// Parameters are taken by value so that the coroutine frame owns the list, query and categories
// while it is suspended; references to a caller's temporaries would dangle.
template <typename T>
QCoro::Task<KindResult<T>> searchCatalogueList(CatalogueListPtr<T> list, QString lowerQuery, QStringList categories,
                                               UsageMapPtr itemUsage)
{
    // The form is what makes the unchecked cast below valid: only a paged list may be treated as a
    // DbList.
    if (list->form() == CatalogueList<T>::Form::paged) {
        auto searching =
            searchDbCatalogue(std::static_pointer_cast<const DbList<T>>(list), lowerQuery, categories, itemUsage);
        SearchPage<T> page = co_await searching;
        co_return KindResult<T>{std::move(page.items), page.hasMore};
    }
    // Nothing is awaited on this path. A QCoro task starts running when it is called, so the whole
    // in-memory walk is finished before the caller gets the task back.
    co_return searchGroups(list->view(), lowerQuery, categories, itemUsage);
}

// The template bodies live in this source file, so other sources can link only against the types
// instantiated here. A new record type needs its own pair of lines.
template KindResult<Channel> searchGroups(CatalogueView<Channel> &, const QString &, const QStringList &,
                                          const UsageMapPtr &);
template KindResult<Film> searchGroups(CatalogueView<Film> &, const QString &, const QStringList &, const UsageMapPtr &);
template KindResult<Series> searchGroups(CatalogueView<Series> &, const QString &, const QStringList &,
                                         const UsageMapPtr &);
template QCoro::Task<KindResult<Channel>> searchCatalogueList(CatalogueListPtr<Channel>, QString, QStringList,
                                                              UsageMapPtr);
template QCoro::Task<KindResult<Film>> searchCatalogueList(CatalogueListPtr<Film>, QString, QStringList, UsageMapPtr);
template QCoro::Task<KindResult<Series>> searchCatalogueList(CatalogueListPtr<Series>, QString, QStringList,
                                                             UsageMapPtr);

QCoro::Task<ProgrammeSearchMatches> searchProgrammes(const SearchGuide &guide, QString query, ChannelListPtr channels)
{
    // Without a query to run, the result is an empty set of matches and no read is started.
    std::optional<ProgrammeSearchQuery> search = guide.programmeSearchQuery(query, channels);
    if (!search)
        co_return ProgrammeSearchMatches{};
    auto reading = runCatalogueRead(search->sql, search->params);
    const CatalogueRows rows = co_await reading;
    // The search object stays in the coroutine frame across the read because it also turns the raw
    // rows into matches.
    co_return search->mapRows(rows);
}

QString noResultText(const QString &query, const AppLocalizations &language)
{
    // The query is joined in by concatenation, not through arg, so a "%1" typed by the user
    // appears unchanged.
    return language.tx(QStringLiteral("No results for “") + query + QStringLiteral("”."),
                       QStringLiteral("Aucun résultat pour « ") + query + QStringLiteral(" »."));
}

namespace {

bool includes(SearchScope scope, std::initializer_list<SearchScope> scopes)
{
    for (SearchScope s : scopes) {
        if (s == scope)
            return true;
    }
    return false;
}

// A kind's search started now and awaited later; its failure is kept for the join.
template <typename R>
struct Started {
    // Empty when the scope or state rules the kind out; joinOne then yields nullopt without
    // waiting.
    std::optional<QCoro::Task<R>> task;
};

// Waits for one kind and keeps its exception from escaping, so the caller can go on to join the
// rest. Both a kind that never started and one that failed give nullopt; only failure tells them
// apart. The two references must stay valid until the join has ended.
template <typename R>
QCoro::Task<std::optional<R>> joinOne(Started<R> &started, std::exception_ptr &failure)
{
    if (!started.task)
        co_return std::nullopt;
    try {
        co_return co_await *started.task;
    } catch (...) {
        // The first failure joined is kept and later ones are dropped.
        if (!failure)
            failure = std::current_exception();
        co_return std::nullopt;
    }
}

// T appears in no field. It ties the texts to a record type, so film texts can't be passed to the
// series section by mistake.
template <typename T>
struct KindTexts {
    QString unsupported;
    QString categoriesHeading;
    QString itemsHeading;
    QString failed;
};

// Collects the rows in the order they are to be displayed; calls only append, so call order is
// screen order. It keeps a reference to the localizations and mustn't outlive them.
struct Builder {
    const AppLocalizations &l;
    SearchRows rows;

    void header(const QString &title, qsizetype count, bool more = false)
    {
        rows.emplace_back(SectionHeaderRow{title, int(count), more});
    }
    void more(bool more)
    {
        // The figure 100 is part of the wording and isn't read from kSearchKindLimit, so changing
        // the limit means changing both texts.
        if (more)
            rows.emplace_back(NoteRow{l.tx(QStringLiteral("Showing the first 100. Refine your search to narrow it down."),
                                           QStringLiteral("Affichage des 100 premiers. Précisez votre recherche pour affiner.")),
                                      false});
    }
    QString loadingCatalogue() const
    {
        return l.tx(QStringLiteral("Loading the catalogue…"), QStringLiteral("Chargement du catalogue…"));
    }

    template <typename T>
    void categories(const CategoryBrowseFields<T> &fields, const QString &lq, CatalogueKind kind, const QString &title)
    {
        // Matches are gathered before any row is added because the header comes first and carries
        // their count. With no match, the heading is left out too.
        std::vector<QString> matched;
        for (const QString &name : *fields.orderedCategories()) {
            if (lowerText(name).contains(lq))
                matched.push_back(name);
        }
        if (matched.empty())
            return;
        header(title, qsizetype(matched.size()));
        for (const QString &name : matched)
            rows.emplace_back(CategoryRow{name, fields.categoryItemCount(name), kind});
    }

    // The film or the series section.
    template <typename T, typename Row>
    void catalogueSection(const CatalogueState<T> &state, const std::optional<KindResult<T>> &found, SearchScope scope,
                          SearchScope itemsScope, SearchScope categoriesScope, CatalogueKind kind,
                          const KindTexts<T> &texts, const QString &lq)
    {
        // SearchScope::categories isn't accepted here, so that scope lists channel categories
        // alone. Film and series categories appear under their own scopes or under all.
        if (!includes(scope, {SearchScope::all, itemsScope, categoriesScope}))
            return;
        // A search over everything passes over an unsupported kind silently; the note appears only
        // when the user chose this kind.
        if (state.status == CatalogueStatus::unsupported) {
            if (scope != SearchScope::all)
                rows.emplace_back(NoteRow{texts.unsupported, false});
            return;
        }
        // Tests the list rather than the status, so rows already loaded stay searchable while a
        // reload is running or after it failed. The list pointer must not be null.
        if (!state.list->isEmpty()) {
            if (scope != itemsScope)
                categories(state.browseFields(), lq, kind, texts.categoriesHeading);
            // found is nullopt when no search was started for the kind, so it is tested before it
            // is read.
            if (scope != categoriesScope && found && !found->rows.empty()) {
                header(texts.itemsHeading, qsizetype(found->rows.size()), found->more);
                for (const RecordPtr<T> &item : found->rows)
                    rows.emplace_back(Row{item});
                more(found->more);
            }
            // Adds no note when nothing matched; if the other sections are empty as well, the
            // caller writes the general no-result row.
            return;
        }
        if (scope == SearchScope::all)
            return;
        switch (state.status) {
        case CatalogueStatus::failed:
            rows.emplace_back(NoteRow{texts.failed, false});
            break;
        case CatalogueStatus::idle:
        case CatalogueStatus::loading:
            rows.emplace_back(LoadingRow{loadingCatalogue()});
            break;
        // A catalogue that is ready but empty adds nothing here and is left to the caller's
        // no-result row.
        default:
            break;
        }
    }
};

// Searches only the visible side of the parental split, so titles on the other side can't appear
// among the results. The state must have a list that can be split, which the caller checks first.
template <typename T>
std::optional<QCoro::Task<KindResult<T>>> startKind(const CatalogueState<T> &state, const QString &lq)
{
    const ParentalPartitionPtr<T> split = state.parentalPartition();
    return searchCatalogueList<T>(split->visible, lq, *state.orderedCategories(), state.itemUsage);
}

} // namespace

// The request is copied into the coroutine frame, but guide and language are only referenced.
// language is read after the awaits, so the caller must keep both alive until the task is done.
QCoro::Task<SearchRows> searchCatalogues(SearchRequest request, const SearchGuide &guide,
                                         const AppLocalizations &language)
{
    // Two forms of the query are kept: q retains the typed case for the programme search and the
    // no-result text, while lq is compared with lowercased names.
    const QString q = boundedSearchQuery(request.query);
    const QString lq = lowerText(q);
    const SearchScope scope = request.scope;
    // Read once, so the decision to search programmes and the rows written after the awaits rest
    // on the same answer.
    const bool xtream = guide.hasActiveXtreamPlaylist();
    const CategoryBrowseFields<Channel> channelFields = request.channels.categoryFields();

    // Every kind starts before any is awaited.
    Started<KindResult<Channel>> channels;
    Started<ProgrammeSearchMatches> programmes;
    Started<KindResult<Film>> films;
    Started<KindResult<Series>> series;
    // The categories scope starts no task at all, since category names are matched later without a
    // read.
    if (includes(scope, {SearchScope::all, SearchScope::channels}))
        channels.task = searchCatalogueList<Channel>(channelFields.parentalPartition()->visible, lq,
                                                     *channelFields.orderedCategories(), request.channels.itemUsage);
    // Programmes are searched only with a ready guide; for any other guide status the section
    // further down writes a loading or failure row instead. Channels outside the visible split are
    // left out of the search.
    if (includes(scope, {SearchScope::all, SearchScope::programs}) && xtream &&
        request.guideStatus == GuideStatus::ready)
        programmes.task = searchProgrammes(guide, q, channelFields.parentalPartition()->visible);
    // An unsupported or empty catalogue starts no task; catalogueSection then explains its state
    // from the status alone.
    if (includes(scope, {SearchScope::all, SearchScope::movies}) &&
        request.films.status != CatalogueStatus::unsupported && !request.films.list->isEmpty())
        films.task = startKind(request.films, lq);
    if (includes(scope, {SearchScope::all, SearchScope::series}) &&
        request.series.status != CatalogueStatus::unsupported && !request.series.list->isEmpty())
        series.task = startKind(request.series, lq);

    // Shared by all four joins. Precedence follows join order, not time: if films fail first and
    // channels later, the channels' exception is the one rethrown.
    std::exception_ptr failure;
    auto joinChannels = joinOne(channels, failure);
    const std::optional<KindResult<Channel>> foundChannels = co_await joinChannels;
    auto joinProgrammes = joinOne(programmes, failure);
    const std::optional<ProgrammeSearchMatches> foundProgrammes = co_await joinProgrammes;
    auto joinFilms = joinOne(films, failure);
    const std::optional<KindResult<Film>> foundFilms = co_await joinFilms;
    auto joinSeries = joinOne(series, failure);
    const std::optional<KindResult<Series>> foundSeries = co_await joinSeries;
    // Thrown only after the last join, so no task started above is still running when this
    // coroutine ends. Results from the kinds that succeeded are dropped.
    if (failure)
        std::rethrow_exception(failure);

    const AppLocalizations &l = language;
    Builder b{l, {}};
    if (includes(scope, {SearchScope::all, SearchScope::categories}))
        b.categories(channelFields, lq, CatalogueKind::live,
                     l.tx(QStringLiteral("CHANNEL CATEGORIES"), QStringLiteral("CATÉGORIES DE CHAÎNES")));
    if (foundChannels && !foundChannels->rows.empty()) {
        // Every channel row points to this one list of all the channels found, so 50 rows share a
        // single vector instead of holding 50 copies.
        const auto zap = std::make_shared<const std::vector<ChannelPtr>>(foundChannels->rows);
        b.header(l.tx(QStringLiteral("CHANNELS"), QStringLiteral("CHAÎNES")), qsizetype(zap->size()), foundChannels->more);
        for (const ChannelPtr &channel : *zap)
            b.rows.emplace_back(ChannelRow{channel, zap});
        b.more(foundChannels->more);
    }
    if (includes(scope, {SearchScope::all, SearchScope::programs})) {
        if (xtream) {
            switch (request.guideStatus) {
            case GuideStatus::idle:
            case GuideStatus::loading:
                b.rows.emplace_back(LoadingRow{
                    l.tx(QStringLiteral("Loading the programme guide…"), QStringLiteral("Chargement du guide des programmes…"))});
                break;
            case GuideStatus::failed:
            case GuideStatus::diskFull: {
                QString text = l.tx(QStringLiteral("Couldn't load the programme guide."),
                                    QStringLiteral("Impossible de charger le guide des programmes."));
                // A full disk keeps the general failure sentence and adds its own explanation
                // after a space.
                if (request.guideStatus == GuideStatus::diskFull)
                    text += QLatin1Char(' ') + diskFullFailureText(l);
                b.rows.emplace_back(NoteRow{text, true});
                break;
            }
            case GuideStatus::ready:
                // A ready guide without matches writes neither heading nor note.
                if (foundProgrammes && !foundProgrammes->empty()) {
                    // Takes the channel of each match in match order, so the list runs parallel to
                    // the programme rows. It is filled completely before the rows receive it.
                    auto zap = std::make_shared<std::vector<ChannelPtr>>();
                    for (const auto &pair : *foundProgrammes)
                        zap->push_back(pair.first);
                    const ChannelZapList list = zap;
                    b.header(l.tx(QStringLiteral("PROGRAMMES ON NOW"), QStringLiteral("PROGRAMMES EN COURS")),
                             qsizetype(foundProgrammes->size()));
                    for (const auto &[channel, programme] : *foundProgrammes)
                        b.rows.emplace_back(ProgrammeRow{channel, programme, list});
                }
                break;
            }
        } else if (scope == SearchScope::programs) {
            b.rows.emplace_back(NoteRow{l.tx(QStringLiteral("Searching by programme is only available for Xtream playlists."),
                                             QStringLiteral("La recherche par programme n'est disponible que pour les playlists Xtream.")),
                                        false});
        }
    }
    // The scope arguments share one type, so swapping the items and categories scopes would still
    // compile and would show the wrong half of the section.
    b.catalogueSection<Film, FilmRow>(
        request.films, foundFilms, scope, SearchScope::movies, SearchScope::movieCategories, CatalogueKind::movies,
        KindTexts<Film>{l.tx(QStringLiteral("Movies are only available for Xtream playlists."),
                             QStringLiteral("Les films ne sont disponibles que pour les playlists Xtream.")),
                        l.tx(QStringLiteral("MOVIE CATEGORIES"), QStringLiteral("CATÉGORIES DE FILMS")),
                        l.tx(QStringLiteral("MOVIES"), QStringLiteral("FILMS")),
                        l.tx(QStringLiteral("Couldn't load the movies."), QStringLiteral("Impossible de charger les films."))},
        lq);
    b.catalogueSection<Series, SeriesRow>(
        request.series, foundSeries, scope, SearchScope::series, SearchScope::seriesCategories, CatalogueKind::series,
        KindTexts<Series>{l.tx(QStringLiteral("Series are only available for Xtream playlists."),
                               QStringLiteral("Les séries ne sont disponibles que pour les playlists Xtream.")),
                          l.tx(QStringLiteral("SERIES CATEGORIES"), QStringLiteral("CATÉGORIES DE SÉRIES")),
                          l.tx(QStringLiteral("SERIES"), QStringLiteral("SÉRIES")),
                          l.tx(QStringLiteral("Couldn't load the series."), QStringLiteral("Impossible de charger les séries."))},
        lq);
    // Any row counts, including a loading or failure note, so "No results" never appears beside a
    // kind that is still loading. It quotes q, in the case the user typed.
    if (b.rows.empty())
        b.rows.emplace_back(NoteRow{noResultText(q, l), false});
    // rows is a member of b, not a local of its own, so without the explicit move the whole vector
    // would be copied.
    co_return std::move(b.rows);
}

} // namespace telvora

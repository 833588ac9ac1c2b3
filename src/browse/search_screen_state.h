#pragma once
// The state of the search screen (route "/search"): the query behind a 250 ms debounce, the
// scope chips, the programme guide's load for this screen, and the rows of the latest search of
// the current inputs. A search starts only when its inputs changed, and its rows are taken only
// while those inputs are still the current ones; until then the previous rows stay. Opening a
// result is decided here as data (where to go, what to record) and carried out by the screen's
// opener. UI thread only; database work runs on the catalogue reader.

#include "base/scheduler.h"
#include "browse/catalogue_navigation.h"
#include "browse/catalogue_search.h"
#include "catalogue/search.h"
#include "browse/films_holder.h"
#include "browse/search_results_model.h"
#include "browse/series_holder.h"
#include "library/channels_holder.h"
#include "shell/navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace telvora {

inline constexpr int kSearchDebounceMs = 250;

// The chip's label in the language.
QString searchScopeLabel(SearchScope scope, const AppLocalizations &language);

// Where a result leads and what is recorded before.
enum class SearchDestination {
    compactChannelPage,
    liveChannelPage,
    filmDetails,
    seriesDetails,
    // With favourites and recents off.
    channelListPage,
    channelCategoryPage,
    filmListPage,
    filmCategoryPage,
    seriesListPage,
    seriesCategoryPage,
};
// standard: the platform's page route with its transition; page: the shell's page route;
// plain: without transition.
enum class SearchRouteKind { standard, page, plain };
enum class SearchRecord { none, channelPlayed, channelCategoryUse, filmCategoryUse, seriesCategoryUse };

struct SearchOpening {
    SearchDestination destination = SearchDestination::liveChannelPage;
    SearchRouteKind route = SearchRouteKind::plain;
    // The tab the page marks; 0 for none.
    int tab = 0;
    SearchRecord record = SearchRecord::none;
    ChannelPtr channel;
    // The zapping list handed to a channel page.
    ChannelZapList list;
    FilmPtr film;
    SeriesPtr series;
    QString category;
};

// None for rows that open nothing (headings, notices). compact: the compact screen size.
std::optional<SearchOpening> searchOpeningFor(const SearchRow &row, bool compact);

// Carries out an opening; the screens implement it over the navigator.
class SearchResultOpener {
public:
    virtual ~SearchResultOpener() = default;
    virtual void openSearchResult(const SearchOpening &opening) = 0;
};

// What the search screen reads of the holders and asks of them. HolderSearchSources is the
// program's; tests give their own.
class SearchSources : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual ChannelsState channelsState() const = 0;
    virtual FilmsState filmsState() const = 0;
    virtual SeriesState seriesState() const = 0;
    // Nothing while the list is loaded or loading.
    virtual void loadFilms() = 0;
    virtual void loadSeries() = 0;
    // Carries out the opening's record step.
    virtual void record(const SearchOpening &opening) = 0;

signals:
    void channelsChanged();
    void filmsChanged();
    void seriesChanged();
};

class HolderSearchSources final : public SearchSources {
    Q_OBJECT
public:
    // The holders must outlive this.
    HolderSearchSources(ChannelsHolder &channels, FilmsHolder &films, SeriesHolder &series, QObject *parent = nullptr);
    ChannelsState channelsState() const override;
    FilmsState filmsState() const override;
    SeriesState seriesState() const override;
    void loadFilms() override;
    void loadSeries() override;
    void record(const SearchOpening &opening) override;

private:
    ChannelsHolder *m_channels;
    FilmsHolder *m_films;
    SeriesHolder *m_series;
};

using SearchFunction =
    std::function<QCoro::Task<SearchRows>(SearchRequest request, const SearchGuide &guide, const AppLocalizations &)>;

class SearchScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The holders, given by the page; the state starts once all three are set.
    Q_PROPERTY(telvora::ChannelsHolder *channels READ channelsHolder WRITE setChannelsHolder NOTIFY holdersChanged)
    Q_PROPERTY(telvora::FilmsHolder *films READ filmsHolder WRITE setFilmsHolder NOTIFY holdersChanged)
    Q_PROPERTY(telvora::SeriesHolder *series READ seriesHolder WRITE setSeriesHolder NOTIFY holdersChanged)
    // Where results open; with the holders it makes the screen's opener.
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY holdersChanged)
    // The films and series pages' own inputs, for the category results that open them.
    Q_PROPERTY(telvora::CatalogueNavigation *catalogue READ catalogue WRITE setCatalogue NOTIFY holdersChanged)
    // The field's text, which may be ahead of the query.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    // The chip index (0 all … 7 series).
    Q_PROPERTY(int scope READ scopeIndex NOTIFY scopeChanged)
    // "idle", "loading", "ready" or "failed".
    Q_PROPERTY(QString guideStatus READ guideStatusName NOTIFY guideStatusChanged)
    Q_PROPERTY(QStringList chipLabels READ chipLabels CONSTANT)
    // The field takes no more; a longer paste keeps its first part.
    Q_PROPERTY(int maxTextLength READ maxTextLength CONSTANT)
    // The result list's lines, made again with every new list of rows.
    Q_PROPERTY(telvora::SearchResultsModel *results READ results CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)

public:
    // For QML: the holders come through the properties.
    explicit SearchScreenState(QObject *parent = nullptr);
    // All given parts must outlive the state; a null search function is searchCatalogues.
    SearchScreenState(SearchSources &sources, SearchGuide &guide, Scheduler &scheduler, const AppLocalizations &language,
                      SearchFunction search = {}, QObject *parent = nullptr);
    ~SearchScreenState() override;

    ChannelsHolder *channelsHolder() const { return m_channelsHolder; }
    FilmsHolder *filmsHolder() const { return m_filmsHolder; }
    SeriesHolder *seriesHolder() const { return m_seriesHolder; }
    void setChannelsHolder(ChannelsHolder *holder);
    void setFilmsHolder(FilmsHolder *holder);
    void setSeriesHolder(SeriesHolder *holder);
    CatalogueNavigation *catalogue() const { return m_catalogue; }
    void setCatalogue(CatalogueNavigation *catalogue);
    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    // The screen's opener (the page); none opens nothing.
    void setOpener(SearchResultOpener *opener) { m_opener = opener; }

    const QString &text() const { return m_text; }
    static int maxTextLength() { return kMaxSearchQueryLength; }
    // Restarts the debounce; the query follows when it fires.
    void setText(const QString &text);
    const QString &query() const { return m_query; }
    SearchScope scope() const { return m_scope; }
    // The chips are not in the order of the scopes' values.
    int scopeIndex() const;
    GuideStatus guideStatus() const { return m_guideStatus; }
    QString guideStatusName() const;
    QStringList chipLabels() const;

    // None before the first rebuild.
    const std::optional<SearchRows> &rows() const { return m_rows; }
    int rowCount() const { return m_rows ? int(m_rows->size()) : 0; }
    std::vector<SearchRowGroup> groups() const { return m_rows ? groupSearchRows(*m_rows) : std::vector<SearchRowGroup>{}; }
    SearchResultsModel *results() { return &m_results; }
    // Searches started so far (tests and the bench).
    int searchesStarted() const { return m_searchesStarted; }

    // After the first frame: the guide's forced load.
    Q_INVOKABLE void firstFrameShown();
    // The keyboard's search action: the query at once.
    Q_INVOKABLE void submit();
    // The clear button: empty text and query at once; the field keeps the focus.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void selectScope(int index);
    void selectScope(SearchScope scope);
    // The guide failure notice's button.
    Q_INVOKABLE void retry();
    // Opens the row's result: records what the table says, then hands it to the opener.
    Q_INVOKABLE void open(int index, bool compact);

    // Loads the guide when it can be searched and it is asked for (forced, or the scope shows
    // programmes and the query is not empty), unless it is loading or ready, or failed and the
    // load is not forced. Never fails.
    Q_INVOKABLE void ensureGuideLoaded(bool force = false);

signals:
    void holdersChanged();
    void textChanged();
    void queryChanged();
    void scopeChanged();
    void guideStatusChanged();
    void rowsChanged();
    // What the page does with focus and scrolling.
    void scrollToTopRequested();
    void focusFieldRequested();
    void focusChipsRequested();
    void releaseFieldFocusRequested();

private:
    struct Inputs {
        QString query;
        SearchScope scope = SearchScope::all;
        GuideStatus guideStatus = GuideStatus::idle;
        int guideChanges = 0;
        quint64 channels = 0;
        quint64 films = 0;
        quint64 series = 0;
        bool operator==(const Inputs &) const = default;
    };

    void start();
    void stop();
    void makeOwnOpener();
    void applyQuery(const QString &text);
    void setGuideStatus(GuideStatus status);
    void onChannelsChanged();
    void rebuild();
    // The changes of one action rebuild once, at its end.
    struct Batch {
        explicit Batch(SearchScreenState &s) : state(s) { ++state.m_batchDepth; }
        ~Batch();
        SearchScreenState &state;
    };
    void setRows(SearchRows rows);
    QCoro::Task<void> runSearch(quint64 serial, SearchRequest request);
    QCoro::Task<void> loadGuide();
    const AppLocalizations &language() const;

    QPointer<ChannelsHolder> m_channelsHolder;
    QPointer<FilmsHolder> m_filmsHolder;
    QPointer<SeriesHolder> m_seriesHolder;
    std::unique_ptr<SearchSources> m_ownSources;
    QPointer<CatalogueNavigation> m_catalogue;
    std::unique_ptr<SearchGuide> m_ownGuide;
    QPointer<Navigator> m_navigator;
    std::unique_ptr<SearchResultOpener> m_ownOpener;

    SearchSources *m_sources = nullptr;
    SearchGuide *m_guide = nullptr;
    Scheduler *m_scheduler = nullptr;
    const AppLocalizations *m_language = nullptr;
    SearchFunction m_search;
    SearchResultOpener *m_opener = nullptr;

    QString m_text;
    QString m_query;
    SearchScope m_scope = SearchScope::all;
    GuideStatus m_guideStatus = GuideStatus::idle;
    std::optional<SearchRows> m_rows;
    SearchResultsModel m_results{m_rows, this};
    std::optional<Inputs> m_lastInputs;
    quint64 m_inputsSerial = 0;
    ChannelsBrowseFields m_channelFields;
    quint64 m_channelsRevision = 0;
    quint64 m_filmsRevision = 0;
    quint64 m_seriesRevision = 0;
    ScheduledTask m_debounce;
    int m_guideListener = 0;
    bool m_started = false;
    int m_batchDepth = 0;
    bool m_dirty = false;
    int m_searchesStarted = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace telvora

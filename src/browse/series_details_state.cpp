/*
 * Drives the details page of one series: start() records the opening and runs loadDetails(), which
 * fills m_details and picks the season to show. Nearly everything the page reads is derived on
 * demand from m_load, m_details, m_selectedSeason and the stored watch progress, so actions change
 * one of these and then emit changed(). That signal refills the three row models and makes
 * bindings read again. Holder, series and context may arrive in any order, but start() does
 * nothing until holder and series are both set. The coroutines guard themselves with QPointer, as
 * the page can close while they wait.
 */
#include "browse/series_details_state.h"

#include "browse/browse_log.h"
#include "browse/info_services.h"
#include "library/watch_progress.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/card_texts.h"


namespace telvora {

// Null when the variant holds something else or nothing; start() then does nothing and the text
// getters return empty strings.
SeriesPtr seriesFromVariant(const QVariant &value)
{
    return value.canConvert<SeriesPtr>() ? value.value<SeriesPtr>() : nullptr;
}

SeriesDetailsState::SeriesDetailsState(QObject *parent) : QObject(parent)
{
    // Before any binding that reads the page: the rows are current when it does.
    connect(this, &SeriesDetailsState::changed, this, [this] {
        // The models are constant properties, so bindings never see a new model; their contents
        // have to be replaced here. Qt runs slots in connection order, which is why this
        // connection is made in the constructor, ahead of later ones.
        m_rowsModel.setRows(rows());
        m_seasonChips.setRows(seasonChips());
        m_episodeRows.setRows(episodeRows());
    });
    // The texts follow the screens' language.
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &SeriesDetailsState::changed);
}

// Sets the series before the holder, so the single watchHolder() call inside setSeriesHolder()
// already sees both. The load is not begun here; start() still has to be called.
SeriesDetailsState::SeriesDetailsState(SeriesHolder &holder, SeriesPtr series, VodScreenContext &context,
                                       QObject *parent)
    : SeriesDetailsState(parent)
{
    m_series = std::move(series);
    m_context = &context;
    setSeriesHolder(&holder);
}

SeriesDetailsState::~SeriesDetailsState() = default;

void SeriesDetailsState::setSeriesHolder(SeriesHolder *holder)
{
    m_holder = holder;
    watchHolder();
    emit inputsChanged();
}

void SeriesDetailsState::setContext(VodScreenContext *context)
{
    m_context = context;
    emit inputsChanged();
}

QVariant SeriesDetailsState::seriesValue() const
{
    return QVariant::fromValue(m_series);
}

// Emits changed() as well as inputsChanged(), because name, cover, rating and category come
// straight from the series and are shown even before the details are loaded.
void SeriesDetailsState::setSeriesValue(const QVariant &value)
{
    m_series = seriesFromVariant(value);
    watchHolder();
    emit inputsChanged();
    emit changed();
}

// Called from both setters, since either the holder or the series may be set last; until then the
// other one can still be null.
void SeriesDetailsState::watchHolder()
{
    // Only this item's favourite mark rebuilds the star.
    m_favorite.follow(this, m_holder, m_series, [this] { emit favoriteChanged(); });
}

// ---- Load and focus

void SeriesDetailsState::start()
{
    // The flag is set only after both inputs are found, so a call made too early does not use up
    // the one start. Later calls neither record the opening again nor load again.
    if (m_started || !m_holder || !m_series)
        return;
    m_started = true;
    m_holder->recordSeriesOpened(*m_series);
    loadDetails();
}

// Works only from the failed state, so pressing it twice does not begin a second load: the first
// press has already moved the state to loading.
void SeriesDetailsState::retry()
{
    if (m_load == Load::failed)
        loadDetails();
}

// Fetches the details, then settles in ready or failed and asks for the focus in both cases.
QCoro::Task<void> SeriesDetailsState::loadDetails()
{
    if (!m_holder || !m_series)
        co_return;
    // Numbers this load so that only the newest one may write its result. If load 1 is still
    // waiting when load 2 raises m_request to 2, load 1 finds 1 != 2 on return and leaves without
    // touching the state.
    const int request = ++m_request;
    m_load = Load::loading;
    emit changed();
    QPointer<SeriesDetailsState> self = this;
    std::optional<SeriesInfo> info;
    // An exception leaves info empty, which leads to the failed branch below instead of escaping
    // the coroutine.
    try {
        auto fetching = m_holder->infoService().seriesInfo(m_series);
        info = co_await fetching;
    } catch (...) {
        qCDebug(lcBrowse, "series details could not be read");
    }
    // self is tested first: after the wait the object may be gone, and m_request could not be read
    // then.
    if (!self || request != m_request)
        co_return;
    if (info) {
        // Chosen before info is moved into m_details, as the moved-from value can no longer be
        // searched.
        const std::optional<EpisodeChoice> chosen =
            chooseEpisode(*info, WatchProgressStore::lastEpisodeOfSeries(*m_series), storedEpisodeProgress());
        m_details = std::move(*info);
        m_load = Load::ready;
        // Opens on the season of the episode that the main action would play. With seasons 1, 2
        // and 3 and an episode of season 2 chosen, the page shows season 2; with no choice it
        // shows the first season.
        if (chosen)
            m_selectedSeason = chosen->episode.season;
        else if (!m_details.seasons().isEmpty())
            m_selectedSeason = m_details.seasons().first();
        else
            m_selectedSeason.reset();
    } else {
        m_load = Load::failed;
    }
    emit changed();
    // Set before the signal, so a handler that calls takeActionFocus() directly also finds the
    // request pending.
    m_focusPending = true;
    emit actionFocusWanted();
}

// The mark is not cleared again, so after one key no later load, a retry included, moves the
// focus.
void SeriesDetailsState::noteKey()
{
    m_keySeen = true;
}

bool SeriesDetailsState::takeActionFocus()
{
    // The request is used up even when the answer is false, so a refused focus cannot be granted
    // later by another call.
    const bool pending = m_focusPending;
    m_focusPending = false;
    if (!pending || m_keySeen || (m_context && !m_context->isShown()))
        return false;
    return m_load == Load::failed || (m_load == Load::ready && hasMainAction());
}

// ---- What the page shows

QString SeriesDetailsState::statusName() const
{
    switch (m_load) {
    case Load::loading:
        return QStringLiteral("loading");
    case Load::ready:
        return QStringLiteral("ready");
    case Load::failed:
        break;
    }
    return QStringLiteral("failed");
}

// Checks the stored choice against the loaded seasons instead of trusting it: with 3 stored and
// only 1 and 2 present, the result is 1. A returned season is therefore always one of the list.
std::optional<qint64> SeriesDetailsState::shownSeason() const
{
    if (m_load != Load::ready || m_details.seasons().isEmpty())
        return std::nullopt;
    if (m_selectedSeason && m_details.seasons().contains(*m_selectedSeason))
        return m_selectedSeason;
    return m_details.seasons().first();
}

// Reads the stored progress at every call, so the main action's label, kind and target change
// after playback or a watched mark without a cached choice to reset.
std::optional<EpisodeChoice> SeriesDetailsState::choice() const
{
    if (m_load != Load::ready || !m_series)
        return std::nullopt;
    return chooseEpisode(m_details, WatchProgressStore::lastEpisodeOfSeries(*m_series), storedEpisodeProgress());
}

QString SeriesDetailsState::name() const
{
    return m_series ? m_series->name() : QString();
}

QString SeriesDetailsState::coverUrl() const
{
    return m_series ? m_series->cover().value_or(QString()) : QString();
}

QString SeriesDetailsState::ratingText() const
{
    return m_series ? ratingBadgeText(m_series->rating()) : QString();
}

QStringList SeriesDetailsState::facts() const
{
    QStringList parts;
    if (m_load == Load::ready) {
        if (const std::optional<QString> &date = m_details.details().releaseDate; date && !date->isEmpty())
            parts.append(*date);
        // Passing no season counts over the whole series: 3 finished episodes out of 10 hand 3 and
        // 10 to the text. The season line uses the same functions for one season.
        if (!m_details.seasons().isEmpty())
            parts.append(watchedCountText(browseLocalizations(),
                                          watchedEpisodeCount(m_details, std::nullopt, storedEpisodeProgress()),
                                          int(m_details.episodes().size())));
    }
    // Comes from the series itself, so it is listed while loading and after a failure too.
    if (m_series && m_series->category() && !m_series->category()->isEmpty())
        parts.append(*m_series->category());
    return parts;
}

bool SeriesDetailsState::hasMainAction() const
{
    return choice().has_value();
}

QString SeriesDetailsState::mainActionLabel() const
{
    const std::optional<EpisodeChoice> chosen = choice();
    return chosen ? episodeChoiceLabel(browseLocalizations(), *chosen) : QString();
}

bool SeriesDetailsState::mainActionReplays() const
{
    const std::optional<EpisodeChoice> chosen = choice();
    return chosen && chosen->kind == ContinueKind::replay;
}

// Offered for a resume only; the other kinds already play without a start position, so the button
// would do the same as the main action.
bool SeriesDetailsState::canStartOver() const
{
    const std::optional<EpisodeChoice> chosen = choice();
    return chosen && chosen->kind == ContinueKind::resume;
}

QString SeriesDetailsState::startOverLabel() const
{
    return browseLocalizations().tx(QStringLiteral("Start over"), QStringLiteral("Depuis le début"));
}

QString SeriesDetailsState::retryLabel() const
{
    return browseLocalizations().tx(QStringLiteral("Retry"), QStringLiteral("Réessayer"));
}

QString SeriesDetailsState::synopsis() const
{
    return synopsisText(browseLocalizations(), m_details.details().plot);
}

QList<DetailRow> SeriesDetailsState::rows() const
{
    return m_load == Load::ready ? seriesDetailRows(browseLocalizations(), m_details.details()) : QList<DetailRow>();
}

QString SeriesDetailsState::sectionText() const
{
    const AppLocalizations &l10n = browseLocalizations();
    if (m_load == Load::failed)
        return l10n.tx(QStringLiteral("Couldn't load the series."), QStringLiteral("Impossible de charger les séries."));
    // Tested only when ready, so the no-episode text does not appear while the list is still on
    // its way.
    if (m_load == Load::ready && m_details.episodes().empty())
        return l10n.tx(QStringLiteral("No episodes available."), QStringLiteral("Aucun épisode disponible."));
    return {};
}

namespace {

QString seasonName(const AppLocalizations &l10n, qint64 season)
{
    return l10n.tx(QStringLiteral("Season "), QStringLiteral("Saison ")) + QString::number(season);
}

} // namespace

std::vector<SeasonChip> SeriesDetailsState::seasonChips() const
{
    std::vector<SeasonChip> chips;
    const std::optional<qint64> shown = shownSeason();
    // A single season gives no chips, as there is nothing to choose between.
    if (!shown || m_details.seasons().size() < 2)
        return chips;
    for (const qint64 season : m_details.seasons())
        chips.push_back({season, seasonName(browseLocalizations(), season), season == *shown});
    return chips;
}

// Keeps the order of the loaded list and returns copies; empty when no season is shown.
std::vector<SeriesEpisode> SeriesDetailsState::shownEpisodes() const
{
    std::vector<SeriesEpisode> episodes;
    const std::optional<qint64> shown = shownSeason();
    if (!shown)
        return episodes;
    for (const SeriesEpisode &episode : m_details.episodes()) {
        if (episode.season == *shown)
            episodes.push_back(episode);
    }
    return episodes;
}

QString SeriesDetailsState::seasonLine() const
{
    const std::optional<qint64> shown = shownSeason();
    if (!shown)
        return {};
    const AppLocalizations &l10n = browseLocalizations();
    return seasonName(l10n, *shown) + QStringLiteral(" · ") +
           watchedCountText(l10n, watchedEpisodeCount(m_details, shown, storedEpisodeProgress()),
                            int(shownEpisodes().size()));
}

// Compares finished episodes with all episodes of the shown season, so 7 of 8 is not watched. It
// decides both the button's label and what toggleSeasonWatched() writes.
bool SeriesDetailsState::seasonWatched() const
{
    const std::optional<qint64> shown = shownSeason();
    return shown &&
           watchedEpisodeCount(m_details, shown, storedEpisodeProgress()) == int(shownEpisodes().size());
}

QString SeriesDetailsState::seasonButtonLabel() const
{
    if (!shownSeason())
        return {};
    return seasonWatched() ? browseLocalizations().tx(QStringLiteral("Mark the season as unwatched"),
                                                      QStringLiteral("Marquer la saison comme non vue"))
                           : browseLocalizations().tx(QStringLiteral("Mark the season as watched"),
                                                      QStringLiteral("Marquer la saison comme vue"));
}

std::vector<EpisodeRowFields> SeriesDetailsState::episodeRows() const
{
    const AppLocalizations &l10n = browseLocalizations();
    const EpisodeProgressReader progress = storedEpisodeProgress();
    std::vector<EpisodeRowFields> rows;
    for (const SeriesEpisode &episode : shownEpisodes()) {
        // An episode without stored progress counts as unfinished and gets the label that marks it
        // as watched.
        const std::optional<PlaybackProgress> stored = progress(episode);
        const bool finished = stored && stored->isFinished();
        rows.push_back({
            .id = episode.id,
            .title = episodeRowTitle(l10n, episode),
            .minutes = episodeMinutesText(episode),
            .fraction = episodeWatchedFraction(stored),
            .finished = finished,
            .image = episode.image.value_or(QString()),
            .buttonLabel = finished
                               ? l10n.tx(QStringLiteral("Mark as unwatched"), QStringLiteral("Marquer comme non vu"))
                               : l10n.tx(QStringLiteral("Mark as watched"), QStringLiteral("Marquer comme vu")),
        });
    }
    return rows;
}

QString SeriesDetailsState::favoriteLabel() const
{
    return favoriteLabelText(browseLocalizations(), m_favorite.value());
}

// ---- Actions

std::optional<SeriesEpisode> SeriesDetailsState::episodeById(const QString &id) const
{
    // Searches all seasons, not just the shown one, and returns a copy that stays valid when
    // m_details is replaced.
    for (const SeriesEpisode &episode : m_details.episodes()) {
        if (episode.id == id)
            return episode;
    }
    return std::nullopt;
}

void SeriesDetailsState::selectSeason(int season)
{
    // An unknown season is ignored, which keeps m_selectedSeason among the loaded ones.
    if (m_load != Load::ready || !m_details.seasons().contains(season))
        return;
    m_selectedSeason = season;
    emit changed();
}

void SeriesDetailsState::playMainAction()
{
    // The position is passed on for a resume only. With 90,000,000 microseconds stored, a resume
    // starts at 90 seconds, while a replay of the same episode gets no position.
    if (const std::optional<EpisodeChoice> chosen = choice())
        playEpisode(chosen->episode, chosen->kind == ContinueKind::resume ? chosen->positionMicros : std::nullopt);
}

void SeriesDetailsState::startOver()
{
    if (const std::optional<EpisodeChoice> chosen = choice())
        playEpisode(chosen->episode, std::nullopt);
}

void SeriesDetailsState::activateEpisode(const QString &episodeId)
{
    if (const std::optional<SeriesEpisode> episode = episodeById(episodeId))
        playEpisodeAsking(*episode);
}

// Takes the episode by value because the coroutine outlives the caller's variables once it waits.
QCoro::Task<void> SeriesDetailsState::playEpisode(SeriesEpisode episode, std::optional<qint64> startMicros)
{
    QPointer<VodScreenContext> context = m_context;
    if (!context || !m_series)
        co_return;
    QPointer<SeriesDetailsState> self = this;
    auto opening = context->openEpisodePlayer(m_series, m_details, std::move(episode), startMicros);
    co_await opening;
    // Rows, counts and the main action follow the new progress; the season stays.
    if (self)
        emit self->changed();
}

QCoro::Task<void> SeriesDetailsState::playEpisodeAsking(SeriesEpisode episode)
{
    QPointer<VodScreenContext> context = m_context;
    if (!context)
        co_return;
    QPointer<SeriesDetailsState> self = this;
    // Without a resume point no question is asked and playback begins with no position.
    std::optional<qint64> start = episodeResumePoint(episode, storedEpisodeProgress());
    if (start) {
        auto asking = context->ask(resumeQuestionTexts(browseLocalizations(), *start));
        // Three answers are possible: none means the question was dismissed and nothing plays,
        // true keeps the resume point, false drops it and plays from the beginning.
        const std::optional<bool> resume = co_await asking;
        if (!resume || !self)
            co_return;
        if (!*resume)
            start.reset();
    }
    // self needs no new test: without a question nothing has been awaited yet, and after one it
    // was checked above.
    auto playing = self->playEpisode(std::move(episode), start);
    co_await playing;
}

void SeriesDetailsState::toggleEpisodeWatched(const QString &episodeId)
{
    const std::optional<SeriesEpisode> episode = episodeById(episodeId);
    if (!episode || !m_series)
        return;
    // A partly watched episode is not finished, so the first press marks it as watched and the
    // next one as unwatched.
    const bool finished = isEpisodeFinished(*episode, storedEpisodeProgress());
    WatchProgressStore::markEpisodesWatched(*m_series, {{episodeRef(*episode), !finished}});
    emit changed();
}

void SeriesDetailsState::toggleSeasonWatched()
{
    if (!m_series || !shownSeason())
        return;
    // Read once before any mark is written, so every episode gets the same value. With 3 of 8
    // watched all eight become watched; with 8 of 8 all become unwatched.
    const bool all = seasonWatched();
    QList<std::pair<EpisodeRef, bool>> marks;
    for (const SeriesEpisode &episode : shownEpisodes())
        marks.append({episodeRef(episode), !all});
    WatchProgressStore::markEpisodesWatched(*m_series, marks);
    emit changed();
}

// Does not emit changed(): the star is updated through the callback given in watchHolder(), and no
// row depends on it.
void SeriesDetailsState::toggleFavorite()
{
    if (m_holder && m_series)
        m_holder->toggleFavoriteSeries(*m_series);
}

} // namespace telvora

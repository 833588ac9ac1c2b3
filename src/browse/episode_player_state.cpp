/*
 * Turns one episode of a series into what the player plays, and acts on what the player reports
 * back. The series, its details, the current episode and the start position are the shared state;
 * viewChanged announces a change to them, and playerView then builds a view whose callbacks are
 * bound to the episode of that moment. Manual steps and the automatic move after an ending both go
 * through show, which replaces episode and start together. Progress reports go straight to the
 * watch progress store, while an ending goes through onEpisodeFinished, which marks the episode
 * before deciding whether the page still has to move.
 */
#include "browse/episode_player_state.h"

#include "browse/play_addresses.h"
#include "library/usage_store.h"
#include "library/watch_progress.h"
#include "shell/app.h"
#include "shell/localization.h"

namespace telvora {

void saveEpisodeProgress(const Series &series, const SeriesEpisode &episode, qint64 positionMicros,
                         qint64 durationMicros)
{
    const EpisodeRef ref = episodeRef(episode);
    // Works on a copy of the whole map and writes all of it back, so the entries of the other
    // episodes survive; insert replaces the entry under the same key.
    QJsonObject progress = *WatchProgressStore::seriesProgressMap();
    progress.insert(WatchProgressStore::episodeKey(ref), PlaybackProgress{positionMicros, durationMicros, false}.toJson());
    WatchProgressStore::saveSeriesProgress(progress);
    WatchProgressStore::rememberLastEpisode(series, ref);
}

QString episodePlayerTitle(const Series &series, const SeriesEpisode &episode)
{
    QStringList parts{series.name(), episodeLabel(episode)};
    // An empty title counts as missing, otherwise the joined text would end in a dangling
    // separator.
    if (episode.title && !episode.title->isEmpty())
        parts.append(*episode.title);
    return parts.join(QStringLiteral(" · "));
}

EpisodePlayerState::EpisodePlayerState(QObject *parent) : PlayerViewSource(parent)
{
    // The player takes every new view at once, with the callbacks made for its episode.
    connect(this, &EpisodePlayerState::viewChanged, this, &PlayerViewSource::playerViewChanged);
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &EpisodePlayerState::textsChanged);
}

// Delegates to the plain constructor so that the signal connections exist here too. The fields are
// set without signals, as nothing can be connected to the new object yet.
EpisodePlayerState::EpisodePlayerState(SeriesPtr series, SeriesInfo details, SeriesEpisode episode,
                                       std::optional<qint64> startMicros, VodScreenContext &context, QObject *parent)
    : EpisodePlayerState(parent)
{
    m_context = &context;
    m_series = std::move(series);
    m_details = std::move(details);
    m_current = std::move(episode);
    m_start = startMicros;
}

void EpisodePlayerState::setContext(VodScreenContext *context)
{
    m_context = context;
    emit inputsChanged();
}

void EpisodePlayerState::setSeriesValue(const QVariant &value)
{
    // A value of another type clears the series, which makes title empty, playable false and
    // playerView return an empty view.
    m_series = value.canConvert<SeriesPtr>() ? value.value<SeriesPtr>() : nullptr;
    emit inputsChanged();
    emit viewChanged();
}

void EpisodePlayerState::setDetailsValue(const QVariant &value)
{
    m_details = value.canConvert<SeriesInfo>() ? value.value<SeriesInfo>() : SeriesInfo::empty();
    emit inputsChanged();
    emit viewChanged();
}

void EpisodePlayerState::setEpisodeValue(const QVariant &value)
{
    m_current = value.canConvert<SeriesEpisode>() ? value.value<SeriesEpisode>() : SeriesEpisode{};
    emit inputsChanged();
    emit viewChanged();
}

QVariant EpisodePlayerState::startValue() const
{
    return startToVariant(m_start);
}

void EpisodePlayerState::setStartValue(const QVariant &value)
{
    m_start = startFromVariant(value);
    emit inputsChanged();
    emit viewChanged();
}

QString EpisodePlayerState::title() const
{
    return m_series ? episodePlayerTitle(*m_series, m_current) : QString();
}

bool EpisodePlayerState::playable() const
{
    // The same two conditions as at the top of playerView; keep them in step, or the page would
    // announce an episode for which it gets an empty view.
    return m_series && episodePlayUrl(m_current).has_value();
}

QString EpisodePlayerState::unavailableText() const
{
    return browseLocalizations().tx(QStringLiteral("Couldn't play this episode right now."),
                                    QStringLiteral("Impossible de lire cet épisode pour le moment."));
}

void EpisodePlayerState::start()
{
    m_fullscreen->trigger();
    if (m_series)
        recordSeriesUsage(*m_series);
}

// Both fields must be set before the signal: playerView reads them together, and a stale start
// would send the new episode to the old one's position.
void EpisodePlayerState::show(SeriesEpisode episode, std::optional<qint64> startMicros)
{
    m_current = std::move(episode);
    m_start = startMicros;
    emit viewChanged();
}

void EpisodePlayerState::stepTo(const SeriesEpisode &episode)
{
    if (!m_series)
        return;
    // A step counts as a use of the series, just as opening the page does. The resume point is
    // looked up at the moment of the step; without one the episode starts at its beginning.
    recordSeriesUsage(*m_series);
    show(episode, episodeResumePoint(episode, storedEpisodeProgress()));
}

void EpisodePlayerState::stepToPrevious()
{
    if (const std::optional<SeriesEpisode> previous = previousEpisodeBefore(m_details, m_current))
        stepTo(*previous);
}

void EpisodePlayerState::stepToNext()
{
    if (const std::optional<SeriesEpisode> next = nextEpisodeAfter(m_details, m_current))
        stepTo(*next);
}

PlayerView EpisodePlayerState::playerView()
{
    const std::optional<QString> url = episodePlayUrl(m_current);
    if (!m_series || !url)
        return {};
    const QString title = this->title();
    PlayerView view = pagePlayerView(title, *url, m_context, m_fullscreen.get());

    VodPlayback vod;
    vod.kind = VodKind::episode;
    vod.isEpisode = true;
    vod.item = title;
    vod.startMicros = m_start;
    QPointer<EpisodePlayerState> self = this;
    // The target is copied when the view is built, so the callback steps relative to the episode
    // of this view. At either end of the list the callback stays unset. The guarded pointer turns
    // a call after the page is gone into a no-op.
    if (const std::optional<SeriesEpisode> previous = previousEpisodeBefore(m_details, m_current))
        vod.onPreviousEpisode = [self, target = *previous] {
            if (self)
                self->stepTo(target);
        };
    if (const std::optional<SeriesEpisode> next = nextEpisodeAfter(m_details, m_current))
        vod.onNextEpisode = [self, target = *next] {
            if (self)
                self->stepTo(target);
        };
    // Both capture the episode this playback was built for: the player's last report of an
    // episode arrives after the page has moved on to the next one. That report comes after the
    // finish and would store the episode again without its watched mark (lost for good when the
    // last position lags behind the end), so a finished playback stores no more reports.
    auto finished = std::make_shared<bool>(false);
    // Does not touch the page object: it holds the series and episode itself, so a last report can
    // still be stored once the page has gone. The flag is shared with onFinished and made anew for
    // each view, so the next episode's reports are stored again.
    vod.onProgress = [series = m_series, episode = m_current, finished](qint64 positionMicros, qint64 durationMicros) {
        if (!*finished)
            saveEpisodeProgress(*series, episode, positionMicros, durationMicros);
    };
    vod.onFinished = [self, episode = m_current, finished] {
        *finished = true;
        if (self)
            self->onEpisodeFinished(episode);
    };
    view.vod = std::move(vod);
    return view;
}

// Takes the episode by value because the caller's copy may not last as long as the coroutine.
QCoro::Task<void> EpisodePlayerState::onEpisodeFinished(SeriesEpisode finished)
{
    if (!m_series)
        co_return;
    const SeriesPtr series = m_series;
    QPointer<EpisodePlayerState> self = this;
    // Comes before the checks below, so an episode that ended is marked even when the page has
    // already moved to another one.
    WatchProgressStore::markEpisodeWatched(*series, episodeRef(finished));
    // A finish that comes after the user stepped on, or left, changes nothing more.
    if (!self || (m_context && !m_context->isShown()) || m_current.id != finished.id)
        co_return;
    // Looks in the list order of the details, so after the last episode of one season comes the
    // first entry of the following one. No wrap to the start: after the last entry the page is
    // closed.
    const std::optional<SeriesEpisode> next = nextEpisodeAfter(m_details, finished);
    if (!next) {
        if (m_context)
            m_context->leavePage();
        co_return;
    }
    if (m_context)
        m_context->showNotice(browseLocalizations().tx(QStringLiteral("Next episode: "), QStringLiteral("Épisode suivant : ")) +
                                  episodeLabel(*next),
                              kNextEpisodeNoticeMs);
    recordSeriesUsage(*series);
    // The next episode always starts from its beginning, whatever progress it has.
    show(*next, std::nullopt);
}

} // namespace telvora

/*
 * Prepares what the film player page shows and plays. Setting the film resolves its address at
 * once into m_url, and playable() and playerView() both go by that stored result, so they agree. A
 * new film or start position sends inputsChanged for the page's properties and playerViewChanged
 * for whoever holds the view.
 */
#include "browse/film_player_state.h"

#include "browse/film_details_state.h"
#include "browse/play_addresses.h"
#include "library/watch_progress.h"
#include "shell/app.h"
#include "shell/localization.h"

namespace telvora {

FilmPlayerState::FilmPlayerState(QObject *parent) : PlayerViewSource(parent)
{
    // Without an App instance nothing is connected, and the texts are simply read in the language
    // of the call.
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &FilmPlayerState::textsChanged);
}

FilmPlayerState::FilmPlayerState(FilmPtr film, std::optional<qint64> startMicros, VodScreenContext &context,
                                 QObject *parent)
    : FilmPlayerState(parent)
{
    m_context = &context;
    m_film = std::move(film);
    m_start = startMicros;
    // No signal is sent here, since nobody can be connected to an object still being built.
    resolve();
}

void FilmPlayerState::setContext(VodScreenContext *context)
{
    m_context = context;
    emit inputsChanged();
}

QVariant FilmPlayerState::filmValue() const
{
    return QVariant::fromValue(m_film);
}

void FilmPlayerState::setFilmValue(const QVariant &value)
{
    m_film = filmFromVariant(value);
    resolve();
    emit inputsChanged();
    emit playerViewChanged();
}

QVariant FilmPlayerState::startValue() const
{
    return startToVariant(m_start);
}

void FilmPlayerState::setStartValue(const QVariant &value)
{
    m_start = startFromVariant(value);
    emit inputsChanged();
    emit playerViewChanged();
}

void FilmPlayerState::resolve()
{
    // Must run after each change of m_film, or m_url would still belong to the previous film.
    m_url = m_film ? filmPlayUrl(*m_film) : std::nullopt;
}

QString FilmPlayerState::title() const
{
    return m_film ? m_film->name() : QString();
}

QString FilmPlayerState::unavailableText() const
{
    return browseLocalizations().tx(QStringLiteral("Couldn't play this movie right now."),
                                    QStringLiteral("Impossible de lire ce film pour le moment."));
}

void FilmPlayerState::start()
{
    m_fullscreen->trigger();
}

PlayerView FilmPlayerState::playerView()
{
    // Both are dereferenced below, so a missing film or address gives the empty view.
    if (!m_film || !m_url)
        return {};
    PlayerView view = pagePlayerView(m_film->name(), *m_url, m_context, m_fullscreen.get());
    VodPlayback vod;
    vod.kind = VodKind::movie;
    vod.isEpisode = false;
    vod.item = m_film->name();
    vod.startMicros = m_start;
    // The film is captured: a last report may come after the page has gone.
    const FilmPtr film = m_film;
    vod.onProgress = [film](qint64 positionMicros, qint64 durationMicros) {
        WatchProgressStore::saveMovieProgress(*film, positionMicros, durationMicros);
    };
    view.vod = std::move(vod);
    return view;
}

} // namespace telvora

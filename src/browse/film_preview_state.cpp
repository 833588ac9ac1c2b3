/*
 * Feeds the preview panel from the selected film, the details its loader has shown and the
 * holder's favourites. The getters compute their answer at each call, so `changed` is the one
 * signal that makes the panel read them again. The holder and the film may be set in either order:
 * whichever comes second hands the film to the loader.
 */
#include "browse/film_preview_state.h"

#include "browse/details_texts.h"
#include "browse/episode_rules.h"
#include "browse/film_details_state.h"
#include "browse/series_details_state.h"
#include "library/watch_progress.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/card_texts.h"

namespace telvora {

FilmPreviewState::FilmPreviewState(QObject *parent) : QObject(parent)
{
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &FilmPreviewState::changed);
}

FilmPreviewState::~FilmPreviewState() = default;

void FilmPreviewState::setFilms(FilmsHolder *films)
{
    // Drops every connection from the old holder to this object, so its later states no longer
    // refresh the panel.
    if (m_films)
        disconnect(m_films, nullptr, this, nullptr);
    m_films = films;
    // A loader is bound to the info service of one holder, so it goes with that holder. Without a
    // new one, loading() stays true.
    m_loader.reset();
    if (films) {
        // The favourite star follows the holder.
        connect(films, &HolderBase::changed, this, &FilmPreviewState::changed);
        m_loader = std::make_unique<FilmPreviewLoader>(films->infoService(), [this] { emit changed(); });
        if (m_film)
            m_loader->setItem(m_film);
    }
    emit inputsChanged();
    emit changed();
}

void FilmPreviewState::setContext(VodScreenContext *context)
{
    m_context = context;
    emit inputsChanged();
}

void FilmPreviewState::setFilmValue(const QVariant &value)
{
    setFilm(filmFromVariant(value));
}

void FilmPreviewState::setFilm(FilmPtr film)
{
    m_film = std::move(film);
    if (m_loader && m_film)
        m_loader->setItem(m_film);
    emit inputsChanged();
    emit changed();
}

bool FilmPreviewState::loading() const
{
    return !m_loader || !m_loader->shown();
}

QString FilmPreviewState::name() const
{
    return m_film ? m_film->name() : QString();
}

QString FilmPreviewState::posterUrl() const
{
    return m_film ? m_film->poster().value_or(QString()) : QString();
}

QString FilmPreviewState::ratingText() const
{
    return m_film ? ratingBadgeText(m_film->rating()) : QString();
}

QString FilmPreviewState::metaLine() const
{
    if (!m_film)
        return {};
    // Until details are shown an empty FilmInfo stands in, so the line is built from the film's
    // own data alone.
    return filmPreviewMetaLine(m_loader && m_loader->shown() ? *m_loader->shown() : FilmInfo{}, *m_film);
}

QString FilmPreviewState::synopsis() const
{
    return synopsisText(browseLocalizations(), m_loader && m_loader->shown() ? m_loader->shown()->plot : std::nullopt);
}

QString FilmPreviewState::playLabel() const
{
    return browseLocalizations().tx(QStringLiteral("Play"), QStringLiteral("Lecture"));
}

QString FilmPreviewState::resumeNote() const
{
    // Read from the store at each call and not kept, which is why playFilm() emits `changed` once
    // playing ends.
    const std::optional<qint64> point = m_film ? WatchProgressStore::readMovieResumePosition(*m_film) : std::nullopt;
    return point ? resumeAtText(browseLocalizations(), *point) : QString();
}

QString FilmPreviewState::favoriteHint() const
{
    return browseLocalizations().tx(QStringLiteral("Hold OK to add or remove a favorite"),
                                    QStringLiteral("Maintenez OK pour ajouter ou retirer un favori"));
}

bool FilmPreviewState::favorite() const
{
    return m_films && m_film && m_films->state().isFavorite(*m_film);
}

QString FilmPreviewState::favoriteLabel() const
{
    return favoriteLabelText(browseLocalizations(), favorite());
}

void FilmPreviewState::play()
{
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    playFilm();
}

QCoro::Task<void> FilmPreviewState::playFilm()
{
    if (!m_films || !m_film)
        co_return;
    // A local copy, because the selection may move to another film while this coroutine is
    // suspended.
    const FilmPtr film = m_film;
    // Recorded before the resume question, so a film counts as opened even when the question is
    // dismissed.
    m_films->recordFilmPlayed(*film);
    // The panel may be destroyed during the wait, so after co_await members are reached only
    // through this guarded pointer.
    QPointer<FilmPreviewState> self = this;
    auto playing = playFilmAskingResume(m_context, film);
    co_await playing;
    // The resume note follows what was watched.
    if (self)
        emit self->changed();
}

void FilmPreviewState::toggleFavorite()
{
    // Nothing is emitted here: the star is refreshed by the holder's own `changed` signal,
    // connected in setFilms().
    if (m_films && m_film)
        m_films->toggleFavoriteFilm(*m_film);
}

} // namespace telvora

/*
 * Drives a film's details page and the play step that first asks about resuming. start runs open,
 * which records the film and fetches its details once; their arrival emits changed, and the texts
 * are then computed afresh from the film, the details and the stored progress. Playing goes
 * through the screen context, and changed is emitted again once the player page has closed, so the
 * labels pick up the new progress. The favourite star has its own signal and follows the films
 * holder through m_favorite.
 */
#include "browse/film_details_state.h"

#include "browse/browse_log.h"
#include "browse/info_services.h"
#include "library/watch_progress.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/card_texts.h"

namespace telvora {

// Both arguments are taken by value because the coroutine outlives the call: the film stays held
// while the question is open, and the context pointer turns null if the screen is destroyed.
QCoro::Task<void> playFilmAskingResume(QPointer<VodScreenContext> context, FilmPtr film)
{
    if (!context || !film)
        co_return;
    std::optional<qint64> start = WatchProgressStore::readMovieResumePosition(*film);
    if (start) {
        auto asking = context->ask(resumeQuestionTexts(browseLocalizations(), *start));
        const std::optional<bool> resume = co_await asking;
        // Three answers are possible: none means dismissed and ends here, false drops the position
        // so the film starts at its beginning, true keeps it.
        if (!resume)
            co_return;
        if (!*resume)
            start.reset();
    }
    // The screen may have been closed or covered while the question was open, so this is checked
    // after the wait, not just on entry.
    if (!context || !context->isShown())
        co_return;
    auto opening = context->openFilmPlayer(film, start);
    co_await opening;
}

FilmPtr filmFromVariant(const QVariant &value)
{
    return value.canConvert<FilmPtr>() ? value.value<FilmPtr>() : nullptr;
}

FilmDetailsState::FilmDetailsState(QObject *parent) : QObject(parent)
{
    // Before any binding that reads the page: the rows are current when it does.
    connect(this, &FilmDetailsState::changed, this, [this] { m_rowsModel.setRows(rows()); });
    // The texts follow the screens' language.
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &FilmDetailsState::changed);
}

FilmDetailsState::FilmDetailsState(FilmsHolder &films, FilmPtr film, VodScreenContext &context, QObject *parent)
    : FilmDetailsState(parent)
{
    m_film = std::move(film);
    m_context = &context;
    // Comes last because it begins following the favourite mark, which needs m_film to be set
    // already.
    setFilms(&films);
}

FilmDetailsState::~FilmDetailsState() = default;

void FilmDetailsState::setFilms(FilmsHolder *films)
{
    m_films = films;
    watchHolder();
    emit inputsChanged();
}

void FilmDetailsState::setContext(VodScreenContext *context)
{
    m_context = context;
    emit inputsChanged();
}

QVariant FilmDetailsState::filmValue() const
{
    return QVariant::fromValue(m_film);
}

void FilmDetailsState::setFilmValue(const QVariant &value)
{
    m_film = filmFromVariant(value);
    watchHolder();
    emit inputsChanged();
    emit changed();
}

// Has to run after each change of the holder or the film. follow drops its earlier connection
// first, so repeated calls do not pile up notifications.
void FilmDetailsState::watchHolder()
{
    // Only this item's favourite mark rebuilds the star.
    m_favorite.follow(this, m_films, m_film, [this] { emit favoriteChanged(); });
}

QString FilmDetailsState::name() const
{
    return m_film ? m_film->name() : QString();
}

QString FilmDetailsState::posterUrl() const
{
    return m_film ? m_film->poster().value_or(QString()) : QString();
}

QString FilmDetailsState::ratingText() const
{
    return m_film ? ratingBadgeText(m_film->rating()) : QString();
}

QStringList FilmDetailsState::facts() const
{
    // Before the details arrive the list can hold the category alone; absent and empty values are
    // left out, so no blank entries appear.
    QStringList parts;
    const auto add = [&parts](const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            parts.append(*value);
    };
    if (m_details) {
        add(m_details->releaseDate);
        add(m_details->duration);
    }
    if (m_film)
        add(m_film->category());
    return parts;
}

std::optional<qint64> FilmDetailsState::resumePoint() const
{
    // Read from the store at each call and not kept in a field, so the play label and the start
    // over offer agree with the latest progress at every rebuild.
    return m_film ? WatchProgressStore::readMovieResumePosition(*m_film) : std::nullopt;
}

QString FilmDetailsState::playLabel() const
{
    const AppLocalizations &l10n = browseLocalizations();
    if (const std::optional<qint64> point = resumePoint())
        return resumeAtText(l10n, *point);
    return l10n.tx(QStringLiteral("Play"), QStringLiteral("Lecture"));
}

QString FilmDetailsState::startOverLabel() const
{
    return browseLocalizations().tx(QStringLiteral("Start over"), QStringLiteral("Depuis le début"));
}

QString FilmDetailsState::synopsis() const
{
    return synopsisText(browseLocalizations(), m_details ? m_details->plot : std::nullopt);
}

QList<DetailRow> FilmDetailsState::rows() const
{
    return m_details ? filmDetailRows(browseLocalizations(), *m_details) : QList<DetailRow>();
}

bool FilmDetailsState::favorite() const
{
    return m_favorite.value();
}

QString FilmDetailsState::favoriteLabel() const
{
    return favoriteLabelText(browseLocalizations(), m_favorite.value());
}

void FilmDetailsState::start()
{
    // The returned task is not awaited: the coroutine carries on by itself and reports through
    // changed.
    open();
}

QCoro::Task<void> FilmDetailsState::open()
{
    if (m_started || !m_films || !m_film)
        co_return;
    // Set only once holder and film are there, so a start that came too early does not use up the
    // one request. Setting it before the wait keeps a second start from sending another.
    m_started = true;
    m_films->recordFilmPlayed(*m_film);
    QPointer<FilmDetailsState> self = this;
    // Keeps its default value when the request throws. It is still stored in m_details below,
    // which ends the loading state after a failure too.
    FilmInfo info;
    try {
        auto fetching = m_films->infoService().filmInfo(m_film);
        info = co_await fetching;
    } catch (...) {
        // The page shows empty details; nothing else is reported.
        qCDebug(lcBrowse, "film details could not be read");
    }
    if (!self)
        co_return;
    // Must precede the signal, since the slot connected in the constructor fills the rows from
    // m_details.
    m_details = std::move(info);
    emit changed();
}

void FilmDetailsState::play()
{
    // Looks the position up at the moment of the click, not when the label was built.
    playFrom(resumePoint());
}

void FilmDetailsState::startOver()
{
    playFrom(std::nullopt);
}

QCoro::Task<void> FilmDetailsState::playFrom(std::optional<qint64> startMicros)
{
    QPointer<VodScreenContext> context = m_context;
    if (!context || !m_film)
        co_return;
    QPointer<FilmDetailsState> self = this;
    auto opening = context->openFilmPlayer(m_film, startMicros);
    co_await opening;
    // The wait lasts as long as the player page is open, and this page may be gone by then. If it
    // still exists, the signal makes it read the progress written during playback.
    if (self)
        emit self->changed();
}

void FilmDetailsState::toggleFavorite()
{
    // Emits nothing itself: the star changes when the holder reports its new state and m_favorite
    // sees a different mark.
    if (m_films && m_film)
        m_films->toggleFavoriteFilm(*m_film);
}

} // namespace telvora

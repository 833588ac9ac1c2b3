#pragma once
// The film details page and the play step with the resume question.
// The details page records the film as opened, asks the panel for its details once, and
// offers Play (or "Resume at …" with Start over) and the favourite star; its labels are read
// again whenever it rebuilds, so they follow the progress written while the film played.

#include "browse/films_holder.h"
#include "browse/favorite_mark.h"
#include "browse/vod_screen_context.h"
#include "shell/ui/rows_model.h"
#include "sources/xtream_details.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace telvora {

// Asks whether to resume when the film has a resume point (dismissed: nothing happens; "Start
// over": from the beginning), then opens the player page while the screen is shown; completes
// when the page has closed.
QCoro::Task<void> playFilmAskingResume(QPointer<VodScreenContext> context, FilmPtr film);

// A film handed through QML (a route argument): the FilmPtr inside, or none.
FilmPtr filmFromVariant(const QVariant &value);

class FilmDetailsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::FilmsHolder *films READ films WRITE setFilms NOTIFY inputsChanged)
    Q_PROPERTY(telvora::VodScreenContext *context READ context WRITE setContext NOTIFY inputsChanged)
    // The route's film argument.
    Q_PROPERTY(QVariant film READ filmValue WRITE setFilmValue NOTIFY inputsChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY changed)
    // Empty without a rating above 0.
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY changed)
    // Release date, duration and category, each when there.
    Q_PROPERTY(QStringList facts READ facts NOTIFY changed)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed)
    Q_PROPERTY(bool canStartOver READ canStartOver NOTIFY changed)
    Q_PROPERTY(QString startOverLabel READ startOverLabel NOTIFY changed)
    Q_PROPERTY(QString synopsis READ synopsis NOTIFY changed)
    // Genre, Director, Cast, Country.
    Q_PROPERTY(telvora::RowsModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(bool favorite READ favorite NOTIFY favoriteChanged)
    Q_PROPERTY(QString favoriteLabel READ favoriteLabel NOTIFY favoriteChanged)

public:
    explicit FilmDetailsState(QObject *parent = nullptr);
    FilmDetailsState(FilmsHolder &films, FilmPtr film, VodScreenContext &context, QObject *parent = nullptr);
    ~FilmDetailsState() override;

    FilmsHolder *films() const { return m_films; }
    void setFilms(FilmsHolder *films);
    VodScreenContext *context() const { return m_context; }
    void setContext(VodScreenContext *context);
    QVariant filmValue() const;
    void setFilmValue(const QVariant &value);
    const FilmPtr &film() const { return m_film; }

    bool loading() const { return !m_details.has_value(); }
    // None while loading; the empty FilmInfo after a failure.
    const std::optional<FilmInfo> &details() const { return m_details; }
    QString name() const;
    QString posterUrl() const;
    QString ratingText() const;
    QStringList facts() const;
    std::optional<qint64> resumePoint() const;
    QString playLabel() const;
    bool canStartOver() const { return resumePoint().has_value(); }
    QString startOverLabel() const;
    QString synopsis() const;
    QList<DetailRow> rows() const;
    RowsModel *rowsModel() { return &m_rowsModel; }
    bool favorite() const;
    QString favoriteLabel() const;

    // The page opened: the film is recorded and its details asked for, once.
    Q_INVOKABLE void start();
    // Play: from the resume point, without a question; Start over: from the beginning.
    Q_INVOKABLE void play();
    Q_INVOKABLE void startOver();
    Q_INVOKABLE void toggleFavorite();

    // The page's start; completes when the details are in.
    QCoro::Task<void> open();
    // Opens the player page; completes when it closed and the page rebuilt.
    QCoro::Task<void> playFrom(std::optional<qint64> startMicros);

signals:
    void inputsChanged();
    // Rebuild: the details arrived, a player page closed, the language changed.
    void changed();
    void favoriteChanged();

private:
    void watchHolder();

    QPointer<FilmsHolder> m_films;
    QPointer<VodScreenContext> m_context;
    FilmPtr m_film;
    std::optional<FilmInfo> m_details;
    bool m_started = false;
    RowsOf<DetailRow> m_rowsModel{"label", this};
    FavoriteMark<FilmsHolder, Film> m_favorite;
};

} // namespace telvora

#pragma once
// The film preview panel beside the poster grid: the selected film's details (350 ms after the
// selection settles, at once from the previews' cache), a meta line, the synopsis, and Play (the
// film recorded, then the resume question).

#include "browse/films_holder.h"
#include "browse/preview_loader.h"
#include "browse/vod_screen_context.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace telvora {

class FilmPreviewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::FilmsHolder *films READ films WRITE setFilms NOTIFY inputsChanged)
    Q_PROPERTY(telvora::VodScreenContext *context READ context WRITE setContext NOTIFY inputsChanged)
    // The films screen's selected film; replaced when the selection moves.
    Q_PROPERTY(QVariant film READ filmValue WRITE setFilmValue NOTIFY inputsChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY changed)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY changed)
    Q_PROPERTY(QString metaLine READ metaLine NOTIFY changed)
    Q_PROPERTY(QString synopsis READ synopsis NOTIFY changed)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed)
    // "Resume at …" with a resume point, else empty.
    Q_PROPERTY(QString resumeNote READ resumeNote NOTIFY changed)
    // Shown while the focus highlight is in keyboard mode.
    Q_PROPERTY(QString favoriteHint READ favoriteHint NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(QString favoriteLabel READ favoriteLabel NOTIFY changed)

public:
    explicit FilmPreviewState(QObject *parent = nullptr);
    ~FilmPreviewState() override;

    FilmsHolder *films() const { return m_films; }
    void setFilms(FilmsHolder *films);
    VodScreenContext *context() const { return m_context; }
    void setContext(VodScreenContext *context);
    QVariant filmValue() const { return QVariant::fromValue(m_film); }
    void setFilmValue(const QVariant &value);
    void setFilm(FilmPtr film);

    bool loading() const;
    QString name() const;
    QString posterUrl() const;
    QString ratingText() const;
    QString metaLine() const;
    QString synopsis() const;
    QString playLabel() const;
    QString resumeNote() const;
    QString favoriteHint() const;
    bool favorite() const;
    QString favoriteLabel() const;

    Q_INVOKABLE void play();
    Q_INVOKABLE void toggleFavorite();
    // Play: the film recorded as opened, then played asking whether to resume; completes when
    // the player page closed (or the question was dismissed).
    QCoro::Task<void> playFilm();

signals:
    void inputsChanged();
    void changed();

private:
    QPointer<FilmsHolder> m_films;
    QPointer<VodScreenContext> m_context;
    FilmPtr m_film;
    std::unique_ptr<FilmPreviewLoader> m_loader;
};

} // namespace telvora

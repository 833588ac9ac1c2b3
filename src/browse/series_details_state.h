#pragma once
// The series details page: the series recorded as opened, its details and episodes loaded once
// (at once when a preview already has them; Retry after a failure), one main action that
// continues watching, the seasons as chips from two seasons on, the episodes of the chosen
// season with their progress, and the watched marks of an episode or a whole season.
// Everything shown is computed again at each rebuild, so it follows what was watched.

#include "browse/episode_rules.h"
#include "browse/series_holder.h"
#include "browse/favorite_mark.h"
#include "browse/vod_screen_context.h"
#include "shell/ui/rows_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace telvora {

SeriesPtr seriesFromVariant(const QVariant &value);

// A season's chip.
struct SeasonChip {
    Q_GADGET
    Q_PROPERTY(qint64 season MEMBER season)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    qint64 season = 0;
    QString label;
    bool selected = false;
};

// An episode's row of the shown season.
struct EpisodeRowFields {
    Q_GADGET
    // A delegate's property cannot be named "id".
    Q_PROPERTY(QString episodeId MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString minutes MEMBER minutes)
    Q_PROPERTY(double fraction MEMBER fraction)
    Q_PROPERTY(bool finished MEMBER finished)
    Q_PROPERTY(QString image MEMBER image)
    Q_PROPERTY(QString buttonLabel MEMBER buttonLabel)

public:
    QString id;
    QString title;
    QString minutes;
    double fraction = 0;
    bool finished = false;
    QString image;
    QString buttonLabel;
};

class SeriesDetailsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::SeriesHolder *seriesHolder READ seriesHolder WRITE setSeriesHolder NOTIFY inputsChanged)
    Q_PROPERTY(telvora::VodScreenContext *context READ context WRITE setContext NOTIFY inputsChanged)
    // The route's series argument.
    Q_PROPERTY(QVariant series READ seriesValue WRITE setSeriesValue NOTIFY inputsChanged)

    // "loading", "ready" or "failed".
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY changed)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY changed)
    // Release date, watched count, category, each when there.
    Q_PROPERTY(QStringList facts READ facts NOTIFY changed)
    Q_PROPERTY(bool hasMainAction READ hasMainAction NOTIFY changed)
    Q_PROPERTY(QString mainActionLabel READ mainActionLabel NOTIFY changed)
    Q_PROPERTY(bool mainActionReplays READ mainActionReplays NOTIFY changed)
    Q_PROPERTY(bool canStartOver READ canStartOver NOTIFY changed)
    Q_PROPERTY(QString startOverLabel READ startOverLabel NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    Q_PROPERTY(QString synopsis READ synopsis NOTIFY changed)
    Q_PROPERTY(telvora::RowsModel *rows READ rowsModel CONSTANT)
    // Below the header: the failure or the no-episode text; empty otherwise.
    Q_PROPERTY(QString sectionText READ sectionText NOTIFY changed)
    // Only from two seasons on.
    Q_PROPERTY(telvora::RowsModel *seasonChips READ seasonChipsModel CONSTANT)
    Q_PROPERTY(QString seasonLine READ seasonLine NOTIFY changed)
    Q_PROPERTY(QString seasonButtonLabel READ seasonButtonLabel NOTIFY changed)
    Q_PROPERTY(bool seasonWatched READ seasonWatched NOTIFY changed)
    // The shown season's.
    Q_PROPERTY(telvora::RowsModel *episodeRows READ episodeRowsModel CONSTANT)
    Q_PROPERTY(bool favorite READ favorite NOTIFY favoriteChanged)
    Q_PROPERTY(QString favoriteLabel READ favoriteLabel NOTIFY favoriteChanged)

public:
    enum class Load { loading, ready, failed };

    explicit SeriesDetailsState(QObject *parent = nullptr);
    SeriesDetailsState(SeriesHolder &holder, SeriesPtr series, VodScreenContext &context, QObject *parent = nullptr);
    ~SeriesDetailsState() override;

    SeriesHolder *seriesHolder() const { return m_holder; }
    void setSeriesHolder(SeriesHolder *holder);
    VodScreenContext *context() const { return m_context; }
    void setContext(VodScreenContext *context);
    QVariant seriesValue() const;
    void setSeriesValue(const QVariant &value);
    const SeriesPtr &series() const { return m_series; }

    Load load() const { return m_load; }
    QString statusName() const;
    const SeriesInfo &details() const { return m_details; }
    // The chosen season, else the first; none without episodes.
    std::optional<qint64> shownSeason() const;
    std::optional<EpisodeChoice> choice() const;
    bool keySeen() const { return m_keySeen; }

    QString name() const;
    QString coverUrl() const;
    QString ratingText() const;
    QStringList facts() const;
    bool hasMainAction() const;
    QString mainActionLabel() const;
    bool mainActionReplays() const;
    bool canStartOver() const;
    QString startOverLabel() const;
    QString retryLabel() const;
    QString synopsis() const;
    QList<DetailRow> rows() const;
    RowsModel *rowsModel() { return &m_rowsModel; }
    QString sectionText() const;
    std::vector<SeasonChip> seasonChips() const;
    RowsModel *seasonChipsModel() { return &m_seasonChips; }
    QString seasonLine() const;
    QString seasonButtonLabel() const;
    bool seasonWatched() const;
    std::vector<EpisodeRowFields> episodeRows() const;
    RowsModel *episodeRowsModel() { return &m_episodeRows; }
    bool favorite() const { return m_favorite.value(); }
    QString favoriteLabel() const;

    // The page opened: the series recorded, then the load.
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    // Any key went down while the page was current: the focus stays where the user put it.
    Q_INVOKABLE void noteKey();
    // After the frame that follows actionFocusWanted: true when the main action (or Retry)
    // should take the focus.
    Q_INVOKABLE bool takeActionFocus();

    Q_INVOKABLE void selectSeason(int season);
    Q_INVOKABLE void playMainAction();
    Q_INVOKABLE void startOver();
    // A row: asks the resume question when the episode has a resume point.
    Q_INVOKABLE void activateEpisode(const QString &episodeId);
    Q_INVOKABLE void toggleEpisodeWatched(const QString &episodeId);
    Q_INVOKABLE void toggleSeasonWatched();
    Q_INVOKABLE void toggleFavorite();

    // The load; completes when it settled.
    QCoro::Task<void> loadDetails();
    QCoro::Task<void> playEpisode(SeriesEpisode episode, std::optional<qint64> startMicros);
    QCoro::Task<void> playEpisodeAsking(SeriesEpisode episode);

signals:
    void inputsChanged();
    void changed();
    void favoriteChanged();
    // The load settled; the page waits a frame, then asks takeActionFocus.
    void actionFocusWanted();

private:
    void watchHolder();
    std::optional<SeriesEpisode> episodeById(const QString &id) const;
    std::vector<SeriesEpisode> shownEpisodes() const;

    QPointer<SeriesHolder> m_holder;
    QPointer<VodScreenContext> m_context;
    SeriesPtr m_series;
    Load m_load = Load::loading;
    SeriesInfo m_details;
    std::optional<qint64> m_selectedSeason;
    bool m_started = false;
    bool m_keySeen = false;
    bool m_focusPending = false;
    int m_request = 0;
    RowsOf<DetailRow> m_rowsModel{"label", this};
    RowsOf<SeasonChip> m_seasonChips{"season", this};
    RowsOf<EpisodeRowFields> m_episodeRows{"episodeId", this};
    FavoriteMark<SeriesHolder, Series> m_favorite;
};

} // namespace telvora

#pragma once
// The episode player page: one episode of a series full screen, stepping to the previous or
// next episode of the whole series, its progress stored with every report and the episode
// remembered as the series' last one; an episode that ends is marked watched and the next one
// starts from its beginning with a notice, or the page closes after the last one.

#include "browse/episode_rules.h"
#include "browse/vod_screen_context.h"
#include "player/player_view_source.h"
#include "shell/ui/fullscreen_request.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace telvora {

inline constexpr int kNextEpisodeNoticeMs = 4'000;

// The episode's entry of the series progress becomes (position, duration) in whole seconds,
// not done; then the episode is the series' last one.
void saveEpisodeProgress(const Series &series, const SeriesEpisode &episode, qint64 positionMicros,
                         qint64 durationMicros);

// "<series> · S1·E4 · <episode title>", the title only when the episode has one.
QString episodePlayerTitle(const Series &series, const SeriesEpisode &episode);

class EpisodePlayerState : public PlayerViewSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::VodScreenContext *context READ context WRITE setContext NOTIFY inputsChanged)
    // The route's arguments.
    Q_PROPERTY(QVariant series READ seriesValue WRITE setSeriesValue NOTIFY inputsChanged)
    Q_PROPERTY(QVariant details READ detailsValue WRITE setDetailsValue NOTIFY inputsChanged)
    Q_PROPERTY(QVariant episode READ episodeValue WRITE setEpisodeValue NOTIFY inputsChanged)
    Q_PROPERTY(QVariant startPosition READ startValue WRITE setStartValue NOTIFY inputsChanged)

    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(bool playable READ playable NOTIFY viewChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY viewChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY viewChanged)
    Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY textsChanged)
    Q_PROPERTY(telvora::FullscreenRequest *fullscreenRequest READ fullscreenRequest CONSTANT)

public:
    explicit EpisodePlayerState(QObject *parent = nullptr);
    EpisodePlayerState(SeriesPtr series, SeriesInfo details, SeriesEpisode episode, std::optional<qint64> startMicros,
                       VodScreenContext &context, QObject *parent = nullptr);

    VodScreenContext *context() const { return m_context; }
    void setContext(VodScreenContext *context);
    QVariant seriesValue() const { return QVariant::fromValue(m_series); }
    void setSeriesValue(const QVariant &value);
    QVariant detailsValue() const { return QVariant::fromValue(m_details); }
    void setDetailsValue(const QVariant &value);
    QVariant episodeValue() const { return QVariant::fromValue(m_current); }
    void setEpisodeValue(const QVariant &value);
    QVariant startValue() const;
    void setStartValue(const QVariant &value);

    const SeriesEpisode &currentEpisode() const { return m_current; }
    const std::optional<qint64> &currentStart() const { return m_start; }
    QString title() const;
    bool playable() const;
    bool hasPrevious() const { return previousEpisodeBefore(m_details, m_current).has_value(); }
    bool hasNext() const { return nextEpisodeAfter(m_details, m_current).has_value(); }
    QString unavailableText() const;
    FullscreenRequest *fullscreenRequest() const { return m_fullscreen.get(); }

    // The page started: full screen, and the series counted as used.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stepToPrevious();
    Q_INVOKABLE void stepToNext();
    // Another episode of the same details, from its resume point.
    void stepTo(const SeriesEpisode &episode);

    // What the page's player view plays now; rebuilt after every viewChanged.
    PlayerView playerView() override;

    // The player's end of an episode: marked watched (and remembered); then, when the page still
    // shows that episode, the next one from its beginning, or the page closes after the last.
    QCoro::Task<void> onEpisodeFinished(SeriesEpisode finished);

signals:
    void inputsChanged();
    // Another episode: the page builds its player view again.
    void viewChanged();
    // The screens' language changed.
    void textsChanged();

private:
    void show(SeriesEpisode episode, std::optional<qint64> startMicros);

    QPointer<VodScreenContext> m_context;
    SeriesPtr m_series;
    SeriesInfo m_details;
    SeriesEpisode m_current;
    std::optional<qint64> m_start;
    std::unique_ptr<FullscreenRequest> m_fullscreen = std::make_unique<FullscreenRequest>();
};

} // namespace telvora

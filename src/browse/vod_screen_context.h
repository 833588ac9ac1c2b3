#pragma once
// What the film and series screens need of the screen they run in: pushing a player page and
// waiting until it closes, the resume question, leaving the page, notices. The pages create
// NavigatorVodScreenContext over their navigator and route; tests fake it.

#include "browse/details_texts.h"
#include "catalogue/records.h"
#include "player/player_controller.h"
#include "player/player_view.h"
#include "shell/navigation/navigator.h"
#include "sources/xtream_details.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace telvora {

class VodScreenContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Push the player page of a film or an episode; complete when it has closed.
    virtual QCoro::Task<void> openFilmPlayer(FilmPtr film, std::optional<qint64> startMicros) = 0;
    virtual QCoro::Task<void> openEpisodePlayer(SeriesPtr series, SeriesInfo details, SeriesEpisode episode,
                                                std::optional<qint64> startMicros) = 0;
    // A question with two actions: true for the accepting one (which has the focus), false for
    // the other, none when it was dismissed without an answer.
    virtual QCoro::Task<std::optional<bool>> ask(QuestionTexts texts) = 0;
    // Closes the page when the navigator can.
    Q_INVOKABLE virtual void leavePage() = 0;
    // The page is still on the stack.
    virtual bool isShown() const { return true; }
    // A notice of that long, hiding the current one.
    virtual void showNotice(const QString &text, int durationMs);
};

// A page's start position handed through QML: microseconds, or none for an absent value.
std::optional<qint64> startFromVariant(const QVariant &value);
QVariant startToVariant(std::optional<qint64> startMicros);

// The player view of a film or episode page: the item alone, no list to zap through, back and
// leaving full screen both leave the page, the page's full-screen request; no vod part yet.
PlayerView pagePlayerView(const QString &title, const QString &url, QPointer<VodScreenContext> context,
                          QObject *fullscreenRequest);

// Over the shell's navigator: the player pages are routes of the browse module, the question is
// a dialog route over the page.
class NavigatorVodScreenContext : public VodScreenContext {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
    // The page's own route; without one the page counts as shown while this object lives.
    Q_PROPERTY(telvora::Route *route READ route WRITE setRoute NOTIFY inputsChanged)
    // Handed to the player pages it pushes (tests play on the fake back-end); none: each player
    // makes its own.
    Q_PROPERTY(telvora::PlayerController *playerController READ playerController WRITE setPlayerController NOTIFY
                   inputsChanged)

public:
    explicit NavigatorVodScreenContext(QObject *parent = nullptr);
    NavigatorVodScreenContext(Navigator *navigator, Route *route, QObject *parent = nullptr);

    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    Route *route() const { return m_route; }
    void setRoute(Route *route);
    PlayerController *playerController() const { return m_playerController; }
    void setPlayerController(PlayerController *controller);

    QCoro::Task<void> openFilmPlayer(FilmPtr film, std::optional<qint64> startMicros) override;
    QCoro::Task<void> openEpisodePlayer(SeriesPtr series, SeriesInfo details, SeriesEpisode episode,
                                        std::optional<qint64> startMicros) override;
    QCoro::Task<std::optional<bool>> ask(QuestionTexts texts) override;
    void leavePage() override;
    bool isShown() const override;

    static QUrl filmPlayerScreen();
    static QUrl episodePlayerScreen();
    static QUrl questionScreen();

Q_SIGNALS:
    void inputsChanged();

private:
    QCoro::Task<void> pushPage(QUrl screen, QVariantMap arguments);

    QPointer<Navigator> m_navigator;
    QPointer<Route> m_route;
    QPointer<PlayerController> m_playerController;
    bool m_hasRoute = false;
};

} // namespace telvora

#pragma once
// The film and series pages' screen over the shell's navigator.

#include "browse/vod_screen_context.h"
#include "player/player_controller.h"
#include "shell/navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace telvora {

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

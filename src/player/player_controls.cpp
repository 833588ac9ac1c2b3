/*
 * Turns the controller's state and the page's inputs into what the player overlay shows, and the
 * viewer's actions into controller calls or signals for the page. start() packs the inputs into a
 * PlayerView and makes a controller if none was given; later input changes go through makeView()
 * again to update(). Controller changes come back as changed(), which refreshes the track rows and
 * the subtitle position before the slots connected later run. Full screen is one flag,
 * m_inOwnFullscreen, with two ways in: signals to the view, or a page pushed on the navigator.
 * Both normally end in exitFullscreen().
 */
#include "player/player_controls.h"

#include "player/media_tracks.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/qml_modules.h"
#include "shell/ui/display_elements.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace telvora {

// ---- PlayerControls

PlayerControls::PlayerControls(QObject *parent) : QObject(parent)
{
    // Once playing, every new input reaches the controller as it is set: another stream URL
    // opens that stream at once, whatever else the page changes in the same turn.
    connect(this, &PlayerControls::inputsChanged, this, [this] {
        // Before start() the inputs are only stored. Afterwards each changed property makes its
        // own update(): a page that writes channelName and then channelUrl causes two, the first
        // with the new name and the old URL.
        if (m_started && m_controller)
            m_controller->update(makeView());
    });
    // Before any binding that reads the sheet: its rows are current when it does.
    connect(this, &PlayerControls::changed, this, [this] { m_trackEntries.setRows(trackEntries()); });
    // Showing or hiding the controls moves the subtitles.
    connect(this, &PlayerControls::changed, this, &PlayerControls::applySubtitlePosition);
    // A language switch reuses changed(), the signal the text properties notify with, so they are
    // read again in the new language.
    if (App *app = App::instance())
        m_languageConnection = connect(app, &App::languageChanged, this, &PlayerControls::changed);
}

PlayerControls::~PlayerControls()
{
    m_badgeClear.cancel();
    dispose();
    releaseRoute();
}

const AppLocalizations &PlayerControls::l10n() const
{
    if (App *app = App::instance())
        return app->localizations();
    return currentLocalizations();
}

void PlayerControls::setController(PlayerController *controller)
{
    if (controller == m_controller)
        return;
    // Both old connections go before new ones are made, so a replaced controller no longer redraws
    // this overlay. Null is accepted and leaves the getters on their answers for no controller.
    disconnect(m_stateConnection);
    m_controller = controller;
    disconnect(m_tickerConnection);
    if (controller) {
        m_stateConnection = connect(controller, &PlayerController::stateChanged, this, &PlayerControls::changed);
        // The skip-intro rule follows the position, once a second.
        m_tickerConnection = connect(controller, &PlayerController::positionTickerChanged, this, &PlayerControls::changed);
    }
    emit controllerChanged();
    emit changed();
}

void PlayerControls::setSource(PlayerViewSource *source)
{
    if (source == m_source)
        return;
    disconnect(m_sourceConnection);
    m_source = source;
    if (source)
        m_sourceConnection = connect(source, &PlayerViewSource::playerViewChanged, this, [this] {
            if (m_started && m_controller)
                m_controller->update(makeView());
        });
    // Once started, this reaches update() through the constructor's connection, so a new source
    // takes effect at once; a null one brings the separate inputs back into use.
    emit inputsChanged();
}

PlayerView PlayerControls::makeView()
{
    // A source replaces the inputs as a whole; nothing below is merged into its view.
    if (m_source)
        return m_source->playerView();
    PlayerView v;
    v.channel = {m_channelName, m_channelUrl};
    v.autoHideControls = m_autoHide;
    // The callbacks travel with the view to a controller that can outlive this object when it was
    // given from outside, so they hold a guarded pointer and not a bare this.
    QPointer<PlayerControls> self(this);
    v.onChannelSelected = [self](const PlayerChannel &) {};
    if (m_vod) {
        VodPlayback vod;
        vod.kind = m_isEpisode ? VodKind::episode : VodKind::movie;
        vod.isEpisode = m_isEpisode;
        vod.item = m_vodTitle;
        // A negative start, such as the default -1, leaves startMicros unset, while 0 is a real
        // position. 12.5 seconds becomes 12,500,000 microseconds.
        if (m_startSeconds >= 0)
            vod.startMicros = qint64(std::llround(m_startSeconds * 1e6));
        // Each episode callback is set only when the page says that episode exists; otherwise it
        // stays empty in the view.
        if (m_hasPrevious)
            vod.onPreviousEpisode = [self] {
                if (self)
                    emit self->previousEpisode();
            };
        if (m_hasNext)
            vod.onNextEpisode = [self] {
                if (self)
                    emit self->nextEpisode();
            };
        vod.onProgress = [self](qint64 position, qint64 duration) {
            if (self)
                emit self->progress(double(position) / 1e6, double(duration) / 1e6);
        };
        vod.onFinished = [self] {
            if (self)
                emit self->finished();
        };
        v.vod = std::move(vod);
    }
    return v;
}

void PlayerControls::start()
{
    if (!m_controller) {
        m_ownController = std::make_unique<PlayerController>(appPlayerServices());
        // m_ownController keeps the ownership and m_controller only points, so a controller given
        // from outside is never deleted here.
        setController(m_ownController.get());
    }
    if (!m_started) {
        // Set before the controller starts, so that an input changed as a result of starting
        // already goes to update().
        m_started = true;
        m_controller->start(makeView());
    } else {
        m_controller->update(makeView());
    }
    emit changed();
}

void PlayerControls::dispose()
{
    // The player's own full-screen page goes with it.
    if (Route *route = m_fullscreenRoute) {
        // Disconnected before the pop: otherwise Route::finished would run ownFullscreenClosed(),
        // which emits exitedFullscreen and asks for focus in the middle of the teardown.
        disconnect(route, nullptr, this, nullptr);
        m_fullscreenRoute = nullptr;
        m_inOwnFullscreen = false;
        if (m_fullscreenNavigator)
            m_fullscreenNavigator->popRoute(route);
    }
    // A controller that was never started is left alone, and so is one already disposed, because
    // the flag drops just below. A later start() begins afresh.
    if (m_started && m_controller)
        m_controller->dispose();
    m_started = false;
    releaseRoute();
}

void PlayerControls::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit changed();
    // Before start() there is nothing to suspend, so only the flag is kept.
    if (!m_started || !m_controller)
        return;
    // Resuming doesn't look at full screen, so it is also called after the player's own page
    // covered it and the suspension was skipped.
    if (active)
        m_controller->resumeAfterSuspension();
    else if (!m_inOwnFullscreen)
        m_controller->suspend();
}

void PlayerControls::setAutoHideControls(bool on)
{
    // These setters emit only on a real change, because changed() also rebuilds the track rows and
    // makes the view read its bindings again.
    if (on != m_autoHide) {
        m_autoHide = on;
        emit changed();
    }
}

void PlayerControls::setAvailableWidth(double width)
{
    if (width != m_width) {
        m_width = width;
        emit changed();
    }
}

void PlayerControls::setSubtitleLift(double lift)
{
    if (lift != m_subtitleLift) {
        m_subtitleLift = lift;
        emit changed();
    }
}

int PlayerControls::subtitlePosition() const
{
    // A lift of 0.125 gives 87.5, floored to 87, so rounding moves the text up and away from the
    // bar. A lift above 1 would go negative and is clamped to 0, the top.
    if (m_subtitleLift > 0 && controlsOnScreen())
        return std::clamp(int(std::floor(100 * (1 - m_subtitleLift))), 0, kSubtitleBottom);
    return kSubtitleBottom;
}

void PlayerControls::applySubtitlePosition()
{
    const int position = subtitlePosition();
    // The position is recorded only once it is sent, so one that comes while nothing is shown is
    // tried again at a later changed(). The record starts at the bottom, so an unlifted start
    // sends nothing.
    if (!m_controller || !m_controller->shown() || position == m_appliedSubtitlePosition)
        return;
    m_appliedSubtitlePosition = position;
    m_controller->setSubtitlePosition(position);
}

void PlayerControls::setChannelCount(int count)
{
    if (count != m_channelCount) {
        m_channelCount = count;
        emit changed();
    }
}

void PlayerControls::setCurrentChannelIndex(int index)
{
    if (index != m_currentIndex) {
        m_currentIndex = index;
        emit changed();
    }
}

void PlayerControls::setIsEpisode(bool on)
{
    if (on != m_isEpisode) {
        m_isEpisode = on;
        emit changed();
    }
}

void PlayerControls::setPanelCurrentIndex(int index)
{
    if (index != m_panelIndex) {
        m_panelIndex = index;
        emit changed();
    }
}

void PlayerControls::setRoute(Route *route)
{
    if (route == m_route)
        return;
    // The old page gives up its veto first; otherwise its pops would still be answered by this
    // player.
    releaseRoute();
    m_route = route;
    // If this object is gone, the veto answers true and the page can be popped.
    if (route)
        route->setPopVeto(this, [self = QPointer(this)] { return !self || self->backAllowed(); });
    emit routeChanged();
}

void PlayerControls::releaseRoute()
{
    if (m_route)
        m_route->setPopVeto(this, {});
    m_route = nullptr;
}

bool PlayerControls::isVod() const
{
    return m_controller && m_controller->isVod();
}

bool PlayerControls::tvDevice() const
{
    return m_controller && m_controller->tvDevice();
}

bool PlayerControls::controlsShown() const
{
    if (!m_controller)
        return true;
    if (m_controller->controlsVisible() || !m_controller->playing() || m_controller->error())
        return true;
    // Turning auto-hide off keeps the controls up only outside full screen; in full screen they
    // still follow the controller.
    return !m_autoHide && !fullscreen();
}

bool PlayerControls::controlsOnScreen() const
{
    // The open channel panel takes the place of the controls, which also lets the subtitles drop
    // back to the bottom.
    return controlsShown() && !(m_controller && m_controller->channelPanelOpen());
}

bool PlayerControls::spinnerShown() const
{
    return m_controller && !m_controller->error() && (!m_controller->ready() || m_controller->buffering());
}

bool PlayerControls::blackShown() const
{
    // Unlike the spinner, this ignores buffering: a stall after the first picture keeps that
    // picture visible. An error ends both.
    return !m_controller || (!m_controller->ready() && !m_controller->error());
}

bool PlayerControls::skipIntroShown() const
{
    // isVod() is false without a controller, so it must come first to guard the position read. The
    // limit is ten minutes, and at exactly ten the button is gone.
    return isVod() && m_isEpisode && m_controller->positionMicros() < kSkipIntroBeforeMicros;
}

QString PlayerControls::loadingText() const
{
    // A shown spinner also proves that there is a controller, which the lines below rely on.
    if (!spinnerShown())
        return {};
    const AppLocalizations &t = l10n();
    if (m_controller->reconnecting())
        return t.tx(QStringLiteral("Reconnecting… (%1/3)"), QStringLiteral("Reconnexion… (%1/3)"))
            .arg(m_controller->retryCount());
    const double percent = m_controller->bufferPercent();
    // 0 and 100 show no figure, and the fraction is cut off, so 99.9 reads as 99 and never as 100.
    // Live channels get no percentage.
    if (isVod() && percent > 0 && percent < 100)
        return t.tx(QStringLiteral("Loading… %1%"), QStringLiteral("Chargement… %1 %"))
            .arg(qint64(std::trunc(percent)));
    return {};
}

QString PlayerControls::errorText() const
{
    if (!m_controller || !m_controller->error())
        return {};
    const AppLocalizations &t = l10n();
    const PlayerError kind = *m_controller->error();
    if (kind == PlayerError::tooHeavy)
        return t.tx(QStringLiteral("This TV can't decode this video (its format or resolution is too demanding for "
                                   "its video hardware). It was stopped so as not to freeze the device."),
                    QStringLiteral("Ce téléviseur ne parvient pas à décoder cette vidéo (format ou résolution trop "
                                   "exigeants pour son processeur vidéo). Elle a été arrêtée pour ne pas bloquer "
                                   "l'appareil."));
    if (kind == PlayerError::certificateRefused) {
        // Only the subject differs between the three cases. The tail is shared and brings its own
        // punctuation, including the space French puts before a colon, so the subject must end
        // without one.
        const QString item = !isVod()     ? t.tx(QStringLiteral("Couldn't play this channel"),
                                                 QStringLiteral("Impossible de lire cette chaîne"))
                             : m_isEpisode ? t.tx(QStringLiteral("Couldn't play this episode"),
                                                  QStringLiteral("Impossible de lire cet épisode"))
                                           : t.tx(QStringLiteral("Couldn't play this movie"),
                                                  QStringLiteral("Impossible de lire ce film"));
        return item + t.tx(QStringLiteral(": its secure connection couldn't be verified (the server's certificate "
                                          "isn't valid for its address or isn't trusted)."),
                           QStringLiteral(" : sa connexion sécurisée n'a pas pu être vérifiée (le certificat du "
                                          "serveur n'est pas valide pour son adresse ou n'est pas reconnu)."));
    }
    // Kinds not handled above share the general message, apart from noResponse, which has its own
    // wording.
    const bool noResponse = kind == PlayerError::noResponse;
    if (!isVod())
        return noResponse ? t.tx(QStringLiteral("This channel isn't responding."),
                                 QStringLiteral("Cette chaîne ne répond pas."))
                          : t.tx(QStringLiteral("Couldn't play this channel right now."),
                                 QStringLiteral("Impossible de lire cette chaîne pour le moment."));
    if (m_isEpisode)
        return noResponse ? t.tx(QStringLiteral("This episode isn't responding."),
                                 QStringLiteral("Cet épisode ne répond pas."))
                          : t.tx(QStringLiteral("Couldn't play this episode right now."),
                                 QStringLiteral("Impossible de lire cet épisode pour le moment."));
    return noResponse ? t.tx(QStringLiteral("This movie isn't responding."), QStringLiteral("Ce film ne répond pas."))
                      : t.tx(QStringLiteral("Couldn't play this movie right now."),
                             QStringLiteral("Impossible de lire ce film pour le moment."));
}

QString PlayerControls::fitLabel() const
{
    const AppLocalizations &t = l10n();
    switch (m_controller ? m_controller->fitMode() : FitMode::contain) {
    case FitMode::cover:
        return t.tx(QStringLiteral("Fill"), QStringLiteral("Remplir"));
    case FitMode::fill:
        return t.tx(QStringLiteral("Stretch"), QStringLiteral("Étirer"));
    case FitMode::contain:
        break;
    }
    return t.tx(QStringLiteral("Fit"), QStringLiteral("Ajuster"));
}

QString PlayerControls::panelPlaceholder(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Text is UTF-16, so a character outside the basic plane, such as an emoji, takes two units,
    // and taking one would cut it in half. "  news" gives "N".
    return trimmed.left(trimmed.at(0).isHighSurrogate() ? 2 : 1).toUpper();
}

QString PlayerControls::durationText(double milliseconds)
{
    return formatDuration(qint64(std::llround(milliseconds)) * 1000);
}

// ---- Operations

void PlayerControls::zapBy(int step)
{
    if (!m_controller || !canSwitchChannel())
        return;
    const int n = m_channelCount;
    // C++ keeps the sign of a remainder, hence the second step: with 5 channels, index 0 and step
    // -1, -1 becomes 4, the last channel. canSwitchChannel() guarantees that n is at least 2.
    // m_currentIndex itself moves only when the page writes it back.
    const int next = ((m_currentIndex + step) % n + n) % n;
    emit channelSelected(next);
    m_controller->showControls();
}

void PlayerControls::zapTo(int index)
{
    if (!m_controller)
        return;
    m_controller->setChannelPanelOpen(false);
    // The index counts the panel's rows, not the zapping list, so it is neither wrapped nor
    // compared with m_channelCount.
    emit zapSelected(index);
    m_controller->showControls();
}

void PlayerControls::toggleFullscreen()
{
    if (!m_controller)
        return;
    if (m_controller->usesExo()) {
        m_controller->showControls();
        // Opens the page or, when it is already up, closes it, so this branch needs no test of the
        // flag.
        openOwnFullscreen();
        return;
    }
    if (!m_inOwnFullscreen) {
        // The flag is set and announced before fullscreenEntered, so the bindings already read
        // full screen when the view moves the picture.
        m_inOwnFullscreen = true;
        m_controller->showControls();
        emit changed();
        emit fullscreenEntered();
        return;
    }
    m_controller->showControls();
    leaveFullscreen();
}

void PlayerControls::leaveFullscreen()
{
    if (!m_inOwnFullscreen)
        return;
    // With the player's own page, the pop leads to exitFullscreen() by way of Route::finished.
    // Without one, the view is told here and the flag is cleared right after.
    if (m_fullscreenRoute) {
        closeOwnFullscreen();
        return;
    }
    emit fullscreenLeft();
    exitFullscreen();
}

void PlayerControls::openOwnFullscreen()
{
    // Films and episodes are refused here, so for them toggleFullscreen() on this kind of player
    // only shows the controls.
    if (!m_controller || !m_controller->usesExo() || m_controller->isVod() || !m_controller->shown())
        return;
    if (m_fullscreenRoute) {
        closeOwnFullscreen();
        return;
    }
    App *app = App::instance();
    Navigator *navigator = app ? app->navigator() : nullptr;
    // Leaves before any state changes, so a run without a navigator doesn't stay marked as full
    // screen.
    if (!navigator)
        return;
    // Set before the push: the page that covers the player must not suspend it.
    m_inOwnFullscreen = true;
    // Paired with the reset in ownFullscreenClosed().
    m_controller->setMemoryMode(true);
    RouteSpec spec;
    spec.screen = qmlModuleFile(QStringLiteral("Player"), QStringLiteral("PlayerFullscreenPage.qml"));
    spec.kind = RouteKind::plain;
    spec.pageProperties = {{QStringLiteral("controls"), QVariant::fromValue<QObject *>(this)},
                           {QStringLiteral("playerView"), QVariant::fromValue<QObject *>(m_viewItem.data())}};
    m_fullscreenNavigator = navigator;
    Route *route = navigator->pushRoute(std::move(spec));
    m_fullscreenRoute = route;
    route->setPopVeto(this, [self = QPointer(this)] { return !self || self->backAllowed(); });
    // The cleanup hangs on the route's end and not on the code that asks for it, so the back
    // action and closeOwnFullscreen() end the same way.
    connect(route, &Route::finished, this, &PlayerControls::ownFullscreenClosed);
    emit changed();
}

void PlayerControls::closeOwnFullscreen()
{
    // Only asks for the pop; the pointers and the flag are reset once the route reports that it
    // has finished.
    if (m_fullscreenRoute && m_fullscreenNavigator)
        m_fullscreenNavigator->popRoute(m_fullscreenRoute);
}

void PlayerControls::ownFullscreenClosed()
{
    // Cleared before any signal goes out, so that a handler calling back into the full-screen
    // methods finds no page left to pop.
    m_fullscreenRoute = nullptr;
    m_fullscreenNavigator = nullptr;
    if (m_controller)
        m_controller->setMemoryMode(false);
    // exitFullscreen() emits signals whose handlers may delete this object, so it is checked
    // before the next emit.
    QPointer<PlayerControls> self(this);
    exitFullscreen();
    if (self)
        emit focusPlayerRequested();
}

void PlayerControls::exitFullscreen()
{
    // Makes repeated calls harmless: exitedFullscreen goes out once for each time full screen was
    // entered.
    if (!m_inOwnFullscreen)
        return;
    m_inOwnFullscreen = false;
    QPointer<PlayerControls> self(this);
    if (m_controller) {
        m_controller->setChannelPanelOpen(false);
        // A film or an episode stops where it is when it leaves full screen.
        if (m_controller->isVod())
            m_controller->stopNative(false);
    }
    emit changed();
    if (self)
        emit exitedFullscreen();
}

void PlayerControls::requestFullscreen()
{
    // The test for full screen matters because toggleFullscreen() would otherwise leave it.
    if (!m_controller || !m_controller->shown() || m_inOwnFullscreen)
        return;
    if (m_controller->usesExo() && m_controller->isVod())
        return;
    toggleFullscreen();
}

void PlayerControls::setSpeedBoost(bool on)
{
    if (!m_controller)
        return;
    if (on) {
        m_controller->setBoostRate(2.0);
        // The badge goes away after kBadgeTime even if the boost is held longer; only the rate
        // lasts until release.
        showFeedback(QStringLiteral("fast-forward"), formatSpeedFactor(2));
    } else {
        // A rate of 0 stands for no boost. The badge's timer is cancelled too, since the badge is
        // taken down here at once.
        m_controller->setBoostRate(0);
        m_badgeClear.cancel();
        if (m_feedback) {
            m_feedback.reset();
            emit changed();
        }
    }
}

void PlayerControls::showFeedback(const QString &icon, const QString &text)
{
    m_feedback = std::make_pair(icon, text);
    // Each new badge restarts the time: one shown at 0 ms and replaced at 600 ms disappears at
    // 1500 ms, not at 900.
    m_badgeClear.cancel();
    Scheduler &scheduler = m_controller ? m_controller->scheduler() : appScheduler();
    m_badgeClear = scheduler.schedule(kBadgeTime, [self = QPointer(this)] {
        if (!self)
            return;
        self->m_feedback.reset();
        emit self->changed();
    });
    emit changed();
}

void PlayerControls::openTracksSheet()
{
    if (!m_controller)
        return;
    // The hold lasts until tracksSheetClosed(), so the view must report each closing, however the
    // sheet was dismissed.
    m_controller->holdControls(true);
    m_sheetOpen = true;
    emit tracksSheetRequested();
}

void PlayerControls::tracksSheetClosed()
{
    m_sheetOpen = false;
    if (m_controller) {
        m_controller->holdControls(false);
        m_controller->showControls();
    }
}

void PlayerControls::chooseTrack(const QString &type, const QString &id)
{
    if (!m_controller)
        return;
    // Speeds share the sheet with the tracks, and their id is the factor as text with a decimal
    // point whatever the language: "1.5" gives 1.5.
    if (type == QLatin1String("speed"))
        m_controller->setSpeed(id.toDouble());
    else
        m_controller->selectTrackById(type, id);
}

void PlayerControls::tapped()
{
    if (!m_controller)
        return;
    // An open panel uses up the tap. Otherwise touch toggles the controls while a mouse click only
    // shows them, so pointerPressed() has to run first to record which it was.
    if (m_controller->channelPanelOpen())
        m_controller->setChannelPanelOpen(false);
    else if (m_lastPointerTouch)
        m_controller->toggleControls();
    else
        m_controller->showControls();
}

void PlayerControls::doubleTapped()
{
    if (m_controller && !m_controller->channelPanelOpen())
        toggleFullscreen();
}

void PlayerControls::longPressed(bool started)
{
    if (!m_controller || !m_controller->isVod())
        return;
    // Only the start is refused while the panel is open. The release always gets through, so a
    // boost already running ends even if the panel opened meanwhile.
    if (started && m_controller->channelPanelOpen())
        return;
    setSpeedBoost(started);
}

void PlayerControls::runPreviousEpisode()
{
    // Without a previous episode declared by the page, the request is dropped silently.
    if (m_hasPrevious)
        emit previousEpisode();
}

void PlayerControls::runNextEpisode()
{
    if (m_hasNext)
        emit nextEpisode();
}

} // namespace telvora

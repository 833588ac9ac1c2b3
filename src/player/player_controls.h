#pragma once
// The player screen's rules over its controller: what the overlay shows (spinner line, error
// message, which buttons), the channel zapping over the page's list, full screen, the speed
// boost and feedback badge, the keys of the player's focus node (player_controls_keys.cpp, over
// the table of player_keys.h), the double activation and the back rule, and the tracks sheet's
// rows (player_controls_tracks.cpp). The QML view (Telvora.Player PlayerView) lays it out.

#include "base/scheduler.h"
#include "player/player_controller.h"
#include "player/player_keys.h"
#include "shell/navigation/navigator.h"
#include "player/player_view_source.h"
#include "shell/ui/rows_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace telvora {

class AppLocalizations;

// A row of the tracks sheet.
struct TrackSheetRow {
    Q_GADGET
    // "heading", "entry", "text" or "speed".
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString text MEMBER text)
    // An entry's track type ("video", "audio", "subtitle") or "speed", and what it chooses.
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString trackId MEMBER id)
    // The entry in force.
    Q_PROPERTY(bool marked MEMBER marked)

public:
    QString kind;
    QString text;
    QString type;
    QString id;
    bool marked = false;
};

class PlayerControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::PlayerController *controller READ controller WRITE setController NOTIFY controllerChanged)
    // From the view.
    Q_PROPERTY(bool autoHideControls READ autoHideControls WRITE setAutoHideControls NOTIFY changed)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    // The share of the picture's height that the control bar covers at its bottom (0 to 1):
    // subtitles keep above it while the controls are on screen.
    Q_PROPERTY(double subtitleLift READ subtitleLift WRITE setSubtitleLift NOTIFY changed)
    Q_PROPERTY(int channelCount READ channelCount WRITE setChannelCount NOTIFY changed)
    Q_PROPERTY(int currentChannelIndex READ currentChannelIndex WRITE setCurrentChannelIndex NOTIFY changed)
    // The playing channel's row in the channel panel's rows (which are not the zapping list).
    Q_PROPERTY(int panelCurrentIndex READ panelCurrentIndex WRITE setPanelCurrentIndex NOTIFY changed)
    Q_PROPERTY(bool isEpisode READ isEpisode WRITE setIsEpisode NOTIFY changed)
    Q_PROPERTY(QString channelName MEMBER m_channelName NOTIFY inputsChanged)
    Q_PROPERTY(QString channelUrl MEMBER m_channelUrl NOTIFY inputsChanged)
    // A film or an episode (else live).
    Q_PROPERTY(bool vod MEMBER m_vod NOTIFY inputsChanged)
    Q_PROPERTY(QString vodTitle MEMBER m_vodTitle NOTIFY inputsChanged)
    Q_PROPERTY(double startSeconds MEMBER m_startSeconds NOTIFY inputsChanged)
    Q_PROPERTY(bool hasPreviousEpisode MEMBER m_hasPrevious NOTIFY inputsChanged)
    Q_PROPERTY(bool hasNextEpisode MEMBER m_hasNext NOTIFY inputsChanged)
    // A page that builds the whole view itself; the inputs above then only drive what is shown.
    Q_PROPERTY(telvora::PlayerViewSource *source READ source WRITE setSource NOTIFY inputsChanged)
    // The page the player plays on: its pops go through the back rule while the player is shown,
    // before the page's own guard.
    Q_PROPERTY(telvora::Route *route READ route WRITE setRoute NOTIFY routeChanged)
    // The player element is shown (false while another page covers it).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
    // The player element itself: the bridge player's own full-screen page shows its inputs.
    Q_PROPERTY(QObject *viewItem MEMBER m_viewItem NOTIFY changed)

    // Derived.
    Q_PROPERTY(bool isVod READ isVod NOTIFY changed)
    // The picture is drawn by the video surface (libmpv's own player, once started).
    Q_PROPERTY(bool drawsVideo READ drawsVideo NOTIFY changed)
    Q_PROPERTY(telvora::MediaPlayer *mediaPlayer READ mediaPlayer NOTIFY changed)
    // The picture comes from the native bridge (drawn by its native end).
    Q_PROPERTY(bool usesExo READ usesExo NOTIFY changed)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY changed)
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY changed)
    Q_PROPERTY(bool controlsOnScreen READ controlsOnScreen NOTIFY changed)
    Q_PROPERTY(bool spinnerShown READ spinnerShown NOTIFY changed)
    Q_PROPERTY(bool blackShown READ blackShown NOTIFY changed)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)
    Q_PROPERTY(bool tvDevice READ tvDevice NOTIFY changed)
    Q_PROPERTY(bool canSwitchChannel READ canSwitchChannel NOTIFY changed)
    Q_PROPERTY(bool skipIntroShown READ skipIntroShown NOTIFY changed)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString fitLabel READ fitLabel NOTIFY changed)
    Q_PROPERTY(QString feedbackIcon READ feedbackIcon NOTIFY changed)
    Q_PROPERTY(QString feedbackText READ feedbackText NOTIFY changed)
    Q_PROPERTY(bool feedbackShown READ feedbackShown NOTIFY changed)
    Q_PROPERTY(int panelInitialOffset READ panelInitialOffset NOTIFY changed)
    Q_PROPERTY(telvora::RowsModel *trackEntries READ trackEntriesModel CONSTANT)
    Q_PROPERTY(int trackFirstFocus READ trackFirstFocus NOTIFY changed)

public:
    static constexpr double kWideWidth = 560;
    static constexpr double kRowHeight = 64;
    // The back-end's own place of the subtitles (which keeps its margin above any place given).
    static constexpr int kSubtitleBottom = 100;
    static constexpr qint64 kDoubleActivationMicros = 449'999;
    static constexpr qint64 kSkipIntroBeforeMicros = 600'000'000;
    static constexpr std::chrono::milliseconds kBadgeTime{900};

    explicit PlayerControls(QObject *parent = nullptr);
    ~PlayerControls() override;

    // Starts playback of the inputs (making a controller over this run's services when none
    // was given); later calls hand changed inputs to the controller.
    Q_INVOKABLE void start();
    Q_INVOKABLE void dispose();

    PlayerController *controller() const { return m_controller; }
    void setController(PlayerController *controller);
    bool autoHideControls() const { return m_autoHide; }
    void setAutoHideControls(bool on);
    double availableWidth() const { return m_width; }
    void setAvailableWidth(double width);
    double subtitleLift() const { return m_subtitleLift; }
    void setSubtitleLift(double lift);
    // Where the subtitles sit now (percent of the height): above the bar while the controls are
    // on screen.
    int subtitlePosition() const;
    int channelCount() const { return m_channelCount; }
    void setChannelCount(int count);
    int currentChannelIndex() const { return m_currentIndex; }
    void setCurrentChannelIndex(int index);
    bool isEpisode() const { return m_isEpisode; }
    void setIsEpisode(bool on);
    int panelCurrentIndex() const { return m_panelIndex; }
    void setPanelCurrentIndex(int index);
    Route *route() const { return m_route; }
    void setRoute(Route *route);
    PlayerViewSource *source() const { return m_source; }
    void setSource(PlayerViewSource *source);
    bool active() const { return m_active; }
    void setActive(bool active);

    bool isVod() const;
    bool drawsVideo() const { return m_controller && m_controller->drawsVideo(); }
    MediaPlayer *mediaPlayer() const { return m_controller ? m_controller->mediaPlayer() : nullptr; }
    bool usesExo() const { return m_controller && m_controller->usesExo(); }
    bool fullscreen() const { return m_inOwnFullscreen; }
    bool controlsShown() const;
    bool controlsOnScreen() const;
    bool spinnerShown() const;
    bool blackShown() const;
    bool wide() const { return m_width >= kWideWidth; }
    bool tvDevice() const;
    bool canSwitchChannel() const { return m_currentIndex >= 0 && m_currentIndex < m_channelCount && m_channelCount > 1; }
    bool skipIntroShown() const;
    QString loadingText() const;
    QString errorText() const;
    QString fitLabel() const;
    QString feedbackIcon() const { return m_feedback ? m_feedback->first : QString(); }
    QString feedbackText() const { return m_feedback ? m_feedback->second : QString(); }
    bool feedbackShown() const { return m_feedback.has_value(); }
    int panelInitialOffset() const { return panelOffsetFor(m_panelIndex); }
    // The tracks sheet's sections: headings, entries, the no-track line and the speeds.
    QList<TrackSheetRow> trackEntries() const;
    RowsModel *trackEntriesModel() { return &m_trackEntries; }
    int trackFirstFocus() const;

    // The channel panel's first scroll position: the current row third from the top.
    static int panelOffsetFor(int index) { return index < 3 ? 0 : int((index - 2) * kRowHeight); }
    Q_INVOKABLE static QString panelPlaceholder(const QString &name);
    Q_INVOKABLE static QString formatSpeed(double factor) { return formatSpeedFactor(factor); }
    Q_INVOKABLE static QString durationText(double milliseconds);

    Q_INVOKABLE void zapBy(int step);
    // A row of the channel panel was chosen (its index among the panel's rows).
    Q_INVOKABLE void zapTo(int index);
    Q_INVOKABLE void toggleFullscreen();
    // The native bridge's full screen (live channels): its own page over the root navigator,
    // or, when that page is shown, its pop.
    void openOwnFullscreen();
    Route *ownFullscreenRoute() const { return m_fullscreenRoute; }
    Q_INVOKABLE void leaveFullscreen();
    // Run whenever full screen ends.
    Q_INVOKABLE void exitFullscreen();
    // Full screen unless it is on already (the activation keys, the page's request).
    Q_INVOKABLE void requestFullscreen();
    Q_INVOKABLE void setSpeedBoost(bool on);
    Q_INVOKABLE void showFeedback(const QString &icon, const QString &text);
    Q_INVOKABLE void openTracksSheet();
    Q_INVOKABLE void tracksSheetClosed();
    Q_INVOKABLE void chooseTrack(const QString &type, const QString &id);
    // Pointer gestures over the player.
    Q_INVOKABLE void pointerPressed(bool touch) { m_lastPointerTouch = touch; }
    Q_INVOKABLE void tapped();
    Q_INVOKABLE void doubleTapped();
    Q_INVOKABLE void longPressed(bool started);

    // The key table on the player's node; true when handled.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool repeat, bool focusOnControl);
    // A key-down about to reach a control inside the player: the rows that show the controls and
    // pass the key on run now, so that they run also when the control takes the key.
    Q_INVOKABLE void keyBeforeControl(int key, int modifiers, bool repeat);
    // The seek bar's own keys.
    Q_INVOKABLE bool handleSeekBarKey(int key);
    // A key-down anywhere in the window while the player exists; true when it asked for full
    // screen (the key is never consumed).
    bool noteActivation(qint64 nowMicros);
    // The back action: false while it is refused (and then it closes the panel or hides the
    // controls).
    Q_INVOKABLE bool backAllowed();

    // How the view moves the focus (for the key table); answers whether it moved.
    void setFocusMover(std::function<bool(bool toRight)> mover)
    {
        m_moveFocus = std::move(mover);
        m_moverOwner = nullptr;
    }
    // The same for a player surface (the embedded one, the full-screen page's); the last to
    // claim it moves the focus, and releasing leaves another's mover alone.
    void setFocusMover(const QObject *owner, std::function<bool(bool toRight)> mover)
    {
        m_moveFocus = std::move(mover);
        m_moverOwner = owner;
    }
    void releaseFocusMover(const QObject *owner)
    {
        if (owner != m_moverOwner)
            return;
        m_moveFocus = {};
        m_moverOwner = nullptr;
    }
    const QObject *focusMoverOwner() const { return m_moverOwner; }
    // Whether a track sheet is shown (tests).
    bool tracksSheetOpen() const { return m_sheetOpen; }

Q_SIGNALS:
    void controllerChanged();
    void changed();
    void inputsChanged();
    void routeChanged();
    void progress(double positionSeconds, double durationSeconds);
    void finished();
    // The page's callbacks.
    void channelSelected(int index);
    // A row of the channel panel (by its index there).
    void zapSelected(int index);
    void previousEpisode();
    void nextEpisode();
    void exitedFullscreen();
    // What the view does: move the picture into the window's full-screen layer and back.
    void fullscreenEntered();
    void fullscreenLeft();
    void tracksSheetRequested();
    void focusPlayerRequested();
    void focusPlayButtonRequested();

private:
    const AppLocalizations &l10n() const;
    void runPreviousEpisode();
    void runNextEpisode();

    PlayerView makeView();
    PlayerKeyInput keyInput(int key, int modifiers, bool repeat, bool focusOnControl) const;
    void releaseRoute();
    void applySubtitlePosition();
    void ownFullscreenClosed();
    void closeOwnFullscreen();

    // Its rows keep their place while their texts do, so the focused entry stays.
    RowsOf<TrackSheetRow> m_trackEntries{"text", this};
    QPointer<PlayerController> m_controller;
    QPointer<PlayerViewSource> m_source;
    QMetaObject::Connection m_sourceConnection;
    std::unique_ptr<PlayerController> m_ownController;
    bool m_started = false;
    QString m_channelName;
    QString m_channelUrl;
    bool m_vod = false;
    QString m_vodTitle;
    double m_startSeconds = -1;
    bool m_hasPrevious = false;
    bool m_hasNext = false;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_tickerConnection;
    QMetaObject::Connection m_languageConnection;
    bool m_autoHide = true;
    double m_width = 0;
    int m_channelCount = 0;
    int m_currentIndex = -1;
    bool m_isEpisode = false;
    int m_panelIndex = -1;
    double m_subtitleLift = 0;
    int m_appliedSubtitlePosition = kSubtitleBottom;
    QPointer<Route> m_route;
    bool m_inOwnFullscreen = false;
    bool m_lastPointerTouch = false;
    bool m_sheetOpen = false;
    std::optional<std::pair<QString, QString>> m_feedback;
    ScheduledTask m_badgeClear;
    std::optional<qint64> m_lastActivation;
    std::function<bool(bool)> m_moveFocus;
    const QObject *m_moverOwner = nullptr;
    bool m_active = true;
    QPointer<QObject> m_viewItem;
    QPointer<Route> m_fullscreenRoute;
    QPointer<Navigator> m_fullscreenNavigator;
};

} // namespace telvora

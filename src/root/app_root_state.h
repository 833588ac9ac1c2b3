#pragma once
// The root state: creates and owns the state holders for the whole run, restores the sign-in,
// hands the holders to the screens, sends the user back to sign in when the session ends,
// refreshes the account token, and follows the application's lifecycle.

#include "account/auth_holder.h"
#include "account/startup_screen_state.h"
#include "base/heap_release.h"
#include "base/preferences.h"
#include "base/scheduler.h"
#include "browse/films_holder.h"
#include "browse/info_services.h"
#include "browse/series_holder.h"
#include "library/channels_holder.h"
#include "library/parental_holder.h"
#include "player/player_memory_mode.h"
#include "root/bridges.h"
#include "shell/app.h"
#include "shell/display_settings.h"
#include "shell/navigation/app_routes.h"
#include "shell/navigation/navigator.h"
#include "shell/theme.h"
#include "sources/playlist_service.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace telvora {

enum class LifecycleState { resumed, inactive, hidden, paused, detached };

inline constexpr std::chrono::seconds kAccountRefreshInterval{300};
inline constexpr std::chrono::seconds kBackgroundTraceDelay{2};
// Two sentences to read: longer than the usual notice.
inline constexpr int kCatalogueRebuiltNoticeMs = 8'000;

// The notice after the catalogue file, found damaged, was made again.
QString catalogueRebuiltText();

// What the root does on the catalogue store and the image cache; replaceable in tests.
struct RootServices {
    std::function<void()> shrinkCatalogueMemory;
    std::function<void()> dropCachedCataloguePages;
    std::function<void()> clearImageCache;
};
RootServices defaultRootServices();

// The root state: every holder, typed. Screens receive the ones they need as page properties
// registered by their subsystem (see buildScreenTree).
class AppRootState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per run, made by the entry")
    Q_PROPERTY(telvora::AuthHolder *auth READ auth CONSTANT)
    Q_PROPERTY(telvora::ThemeModeHolder *themeMode READ theme CONSTANT)
    Q_PROPERTY(telvora::LanguageHolder *language READ language CONSTANT)
    Q_PROPERTY(telvora::UiDensityNotifier *density READ density CONSTANT)
    Q_PROPERTY(telvora::ChannelsHolder *channels READ channels CONSTANT)
    Q_PROPERTY(telvora::ParentalHolder *parental READ parental CONSTANT)
    Q_PROPERTY(telvora::FilmsHolder *films READ films CONSTANT)
    Q_PROPERTY(telvora::SeriesHolder *series READ series CONSTANT)
    Q_PROPERTY(telvora::Navigator *navigator READ navigator NOTIFY navigatorChanged)

public:
    AppRootState(PreferenceStore &preferences, RootServices services = defaultRootServices(),
                 QObject *parent = nullptr);
    ~AppRootState() override;

    AuthHolder *auth() const { return m_auth.get(); }
    ThemeModeHolder *theme() const { return m_theme.get(); }
    LanguageHolder *language() const { return m_language.get(); }
    UiDensityNotifier *density() const { return m_density.get(); }
    PlaylistService *playlistService() const { return m_playlistService.get(); }
    ParentalHolder *parental() const { return m_parental.get(); }
    ChannelsHolder *channels() const { return m_channels.get(); }
    FilmsHolder *films() const { return m_films.get(); }
    SeriesHolder *series() const { return m_series.get(); }
    FilmInfoService &filmInfo() const { return *m_filmInfo; }
    SeriesInfoService &seriesInfo() const { return *m_seriesInfo; }
    Navigator *navigator() const { return m_navigator.get(); }
    App *app() const { return m_app.get(); }
    LifecycleState lifecycle() const { return m_lifecycle; }

    // The first build: the route table with every subsystem's screens, the frame's navigator
    // with its first route, the sign-out listener.
    void buildScreenTree();

    void onLifecycleChange(LifecycleState state);
    void refreshIfResumed();
    void onModeChange();
    // The system reports memory pressure: the catalogue's memory goes back, nothing else.
    void onMemoryPressure();

    // The QML engine of the frame; it goes first at teardown, before the navigator empties.
    void adoptFrameEngine(QObject *engine);

Q_SIGNALS:
    void backgroundTraced();
    void navigatorChanged();

private:
    void scheduleRefreshTick();
    void onAuthChanged();
    // Tells an untold rebuild of the catalogue file; true when there was one.
    bool onCatalogueRebuilt();

    RootServices m_services;
    std::unique_ptr<QObject> m_frameEngine;
    std::unique_ptr<AuthHolder> m_auth;
    std::unique_ptr<ThemeModeHolder> m_theme;
    std::unique_ptr<LanguageHolder> m_language;
    std::unique_ptr<UiDensityNotifier> m_density;
    std::unique_ptr<SystemAppearance> m_systemScheme;
    // Before the service and the holder that use them, so that they go after them.
    ShellSourceLanguage m_sourceLanguage;
    LibraryPlaylistData m_playlistData;
    std::unique_ptr<PlaylistService> m_playlistService;
    std::unique_ptr<ChannelsHolder> m_channels;
    // Before the holders that reach them, so that they go after them.
    std::unique_ptr<FilmInfoService> m_filmInfo;
    std::unique_ptr<SeriesInfoService> m_seriesInfo;
    std::unique_ptr<FilmsHolder> m_films;
    std::unique_ptr<SeriesHolder> m_series;
    std::unique_ptr<ParentalHolder> m_parental;
    std::unique_ptr<App> m_app;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<StartupCatalogue> m_startupCatalogue;
    AuthenticationStatus m_lastStatus = AuthenticationStatus::unknown;
    bool m_listening = false;
    LifecycleState m_lifecycle = LifecycleState::resumed;
    ScheduledTask m_refreshTick;
    std::vector<ScheduledTask> m_backgroundTraces;
    quint64 m_modeListener = 0;
    std::unique_ptr<PlayerMemoryMode> m_playerMemoryMode;
    // How the preference file read at this start: what was lost is told with the first screens.
    PreferenceLoad m_preferencesLoad = PreferenceLoad::whole;
    // Gives what the workers freed back to the system.
    std::unique_ptr<FreedHeapWatch> m_heapWatch;
};

} // namespace telvora

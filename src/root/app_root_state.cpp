/*
 * Owns the holders behind the screens and ties them to the process-wide services. The constructor
 * creates them in dependency order and restores the sign-in; buildScreenTree then makes the routes
 * and the navigator, and from then on a sign-out changes the screen. Lifecycle, mode and memory
 * events trim caches, and a repeating task refreshes the account while the application is resumed.
 * The destructor detaches from the shared services before it releases the holders.
 */
#include "root/app_root_state.h"

#include "account/account_screens.h"
#include "browse/browse_screens.h"
#include "home/home_screens.h"
#include "base/platform_services.h"
#include "base/preferences.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/db_list.h"
#include "library/library_screens.h"
#include "shell/localization.h"
#include "shell/ui/decoded_image_cache.h"
#include "shell/ui/notice_center.h"

#include <QPointer>
#include <QTimer>

namespace telvora {

namespace {
constexpr int kSetAsideNoticeMs = 10'000;
} // namespace

// The actions are replaceable functions. The code that runs them checks for an empty one first, so
// a caller may leave some unset.
RootServices defaultRootServices()
{
    RootServices services;
    services.clearImageCache = [] { DecodedImageCache::instance().clear(); };
    services.dropCachedCataloguePages = [] { dropCachedCataloguePages(); };
    services.shrinkCatalogueMemory = [] { shrinkCatalogueMemory(); };
    return services;
}

AppRootState::AppRootState(PreferenceStore &preferences, RootServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_preferencesLoad(preferences.load())
{
    // The holders, in this order.
    m_auth = std::make_unique<AuthHolder>();
    // preferences.load() has already run in the initialiser list, so the holders built from here
    // on read loaded values. Its result is kept for the notice in buildScreenTree.
    m_theme = std::make_unique<ThemeModeHolder>(preferences);
    m_language = std::make_unique<LanguageHolder>(preferences);
    m_density = std::make_unique<UiDensityNotifier>(preferences);
    m_playlistService = std::make_unique<PlaylistService>(&m_sourceLanguage);
    // Comes before the film, series and parental holders, which refer to it; the destructor
    // releases them the other way round.
    m_channels = std::make_unique<ChannelsHolder>(*m_playlistService, m_playlistData);
    m_filmInfo = std::make_unique<FilmInfoService>();
    m_seriesInfo = std::make_unique<SeriesInfoService>();
    m_films = std::make_unique<FilmsHolder>(*m_channels, *m_filmInfo);
    m_series = std::make_unique<SeriesHolder>(*m_channels, *m_seriesInfo);
    m_parental = std::make_unique<ParentalHolder>(m_channels.get(), m_films.get(), m_series.get());

    // The sign-in of the last run; setStatus publishes at once and persists after.
    restoreAuth(*m_auth);

    // The callback captures this, so the destructor must remove it.
    m_modeListener = addModeChangeListener([this] { onModeChange(); });
    // While a player is open on a television, the decoded pictures get small limits.
    PlayerMemoryMode::Hooks memoryHooks;
    memoryHooks.readLimits = [] {
        return ImageCacheLimits{DecodedImageCache::instance().maximumBytes(),
                                DecodedImageCache::instance().maximumEntries()};
    };
    memoryHooks.setLimits = [](const ImageCacheLimits &limits) {
        DecodedImageCache::instance().setMaximumBytes(limits.bytes);
        DecodedImageCache::instance().setMaximumEntries(limits.images);
    };
    memoryHooks.notifyModeChangeListeners = [] { notifyModeChangeListeners(); };
    memoryHooks.clearImageCacheAfterNextFrame = [] {
        // The zero delay puts the clearing after the event now being handled. The lambda captures
        // nothing and the timer has no context object, so it does not depend on this root still
        // existing.
        QTimer::singleShot(0, [] {
            DecodedImageCache::instance().clear();
            DecodedImageCache::instance().clearLive();
        });
    };
    m_playerMemoryMode = std::make_unique<PlayerMemoryMode>(deviceFlags().isTvDevice, std::move(memoryHooks));
    PlayerMemoryMode::setInstance(m_playerMemoryMode.get());
    if (deviceFlags().isTvDevice)
        acquireWakelock(this);
    scheduleRefreshTick();
    m_heapWatch = std::make_unique<FreedHeapWatch>();

    m_systemScheme = std::make_unique<SystemAppearance>();
    m_app = std::make_unique<App>();
    m_app->setLanguageHolder(m_language.get());
    m_app->setThemeModeHolder(m_theme.get());
    m_app->setDensity(m_density.get());
    m_app->setSystemAppearance(m_systemScheme.get());
}

AppRootState::~AppRootState()
{
    // Goes first, while the navigator, the app and the holders still exist.
    m_frameEngine.reset();
    removeModeChangeListener(m_modeListener);
    // Another root may have installed its own instance since, and that one must not be cleared.
    // The App check below follows the same rule.
    if (&PlayerMemoryMode::instance() == m_playerMemoryMode.get())
        PlayerMemoryMode::setInstance(nullptr);
    releaseWakelock(this);
    // The task captures this and schedules itself again, so it has to stop before the members go.
    m_refreshTick.cancel();
    if (App::instance() == m_app.get())
        App::install(nullptr);
    // The screens were registered with references to the holders, so the navigator is emptied
    // before any holder is released.
    if (m_navigator)
        m_navigator->clear();
    // The holders close in creation order.
    m_auth.reset();
    m_theme.reset();
    m_language.reset();
    m_density.reset();
    // All three are closed while each still exists, since films and series refer to the channels
    // holder. Only then are they released, dependants first: parental, series, films, channels,
    // and last the playlist service that channels uses.
    m_channels->close();
    m_films->close();
    m_series->close();
    m_parental.reset();
    m_series.reset();
    m_films.reset();
    m_channels.reset();
    m_playlistService.reset();
}

void AppRootState::buildScreenTree()
{
    // The navigator marks the tree as built, so a second call neither registers the screens nor
    // connects the signals twice.
    if (m_navigator)
        return;
    // Kept as a member because the account screens are registered with a reference to it.
    m_startupCatalogue = std::make_unique<HolderStartupCatalogue>(*m_channels);
    // Each subsystem puts the screens of its routes in the table.
    auto table = std::make_shared<AppRouteTable>();
    registerAccountScreens(*table, *m_auth, *m_startupCatalogue);
    registerLibraryScreens(*table, *m_channels, this);
    registerHomeScreens(*table, *m_channels, *m_auth, *m_parental);
    registerBrowseScreens(*table, {m_channels.get(), m_films.get(), m_series.get(), m_parental.get(),
                                   m_filmInfo.get(), m_seriesInfo.get(), this});
    m_navigator = std::make_unique<Navigator>(std::move(table));
    m_app->setNavigator(m_navigator.get());
    Q_EMIT navigatorChanged();
    App::install(m_app.get());
    // Starts the first route only once the navigator is set on the app and the app is installed.
    m_navigator->start(initialRouteName());
    // What the preference file lost is gone from the screens: the user is told why, past the
    // start screen.
    const AppLocalizations &texts = m_app->localizations();
    // Any other load result shows no notice.
    if (m_preferencesLoad == PreferenceLoad::setAside)
        notices().show(texts.tx(QStringLiteral("Your saved playlists and settings could not be read. They were set "
                                               "aside, and Telvora starts without them."),
                                QStringLiteral("Vos playlists et réglages enregistrés n’ont pas pu être lus. Ils ont été "
                                               "mis de côté et Telvora démarre sans eux.")),
                       kSetAsideNoticeMs, false, NoticeScope::app);
    else if (m_preferencesLoad == PreferenceLoad::entriesDropped)
        notices().show(texts.tx(QStringLiteral("Some of your saved playlists or settings could not be read. They "
                                               "were set aside, and Telvora starts without them."),
                                QStringLiteral("Une partie de vos playlists et réglages enregistrés n’a pas pu être lue. "
                                               "Elle a été mise de côté et Telvora démarre sans elle.")),
                       kSetAsideNoticeMs, false, NoticeScope::app);

    // The listener starts with the first build: restoreAuth's own status is not seen.
    m_lastStatus = m_auth->state().status;
    // m_lastStatus is filled just before, so the first change is compared with the restored status
    // and not with a default.
    m_listening = true;
    connect(m_auth.get(), &HolderBase::changed, this, &AppRootState::onAuthChanged);

    // A rebuild of the storage start-up is told now, later ones when they happen.
    connect(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt, this,
            &AppRootState::onCatalogueRebuilt);
    // Checked after connecting, so a rebuild from before the connection is found here and a later
    // one arrives by the signal.
    if (onCatalogueRebuilt()) {
        // It came before the holders, which download again themselves what later ones take.
        m_channels->downloadAgainAfterRebuild();
        m_films->downloadAgainAfterRebuild();
        m_series->downloadAgainAfterRebuild();
    }
}

// Reached both from the signal and from buildScreenTree. The notice appears only when
// takeUntoldRebuild returns true, and the result tells buildScreenTree whether the holders must
// download again.
bool AppRootState::onCatalogueRebuilt()
{
    if (!CatalogueDamageWatch::instance().takeUntoldRebuild())
        return false;
    notices().show(catalogueRebuiltText(), kCatalogueRebuiltNoticeMs, true, NoticeScope::app);
    return true;
}

QString catalogueRebuiltText()
{
    return tx(QStringLiteral("The catalogue was damaged and has been rebuilt. It is being downloaded again now."),
              QStringLiteral("Le catalogue était endommagé et a été reconstruit. Il est de nouveau en cours de "
                             "téléchargement."));
}

void AppRootState::onAuthChanged()
{
    const AuthenticationStatus next = m_auth->state().status;
    const AuthenticationStatus previous = m_lastStatus;
    // Updated before the early return, so the next comparison starts from the latest status even
    // if this change is ignored.
    m_lastStatus = next;
    if (!m_listening || !m_navigator)
        return;
    // Only the step into unauthenticated replaces the screens. A further change while already
    // unauthenticated leaves the user where they are.
    if (previous != AuthenticationStatus::unauthenticated && next == AuthenticationStatus::unauthenticated)
        m_navigator->replaceAllWith(routes::signIn);
}

// Each task runs once and schedules the next. It goes on while the application is not resumed,
// when refreshIfResumed does nothing; the return to resumed refreshes at once without waiting for
// the tick.
void AppRootState::scheduleRefreshTick()
{
    m_refreshTick = appScheduler().schedule(std::chrono::duration_cast<std::chrono::milliseconds>(kAccountRefreshInterval),
                                            [this] {
                                                refreshIfResumed();
                                                scheduleRefreshTick();
                                            });
}

void AppRootState::refreshIfResumed()
{
    if (m_lifecycle == LifecycleState::resumed)
        refreshAccount(*m_auth);
}

void AppRootState::onLifecycleChange(LifecycleState state)
{
    m_lifecycle = state;
    switch (state) {
    case LifecycleState::resumed:
        refreshAccount(*m_auth);
        applyWakelock();
        break;
    case LifecycleState::paused:
        if (m_services.clearImageCache)
            m_services.clearImageCache();
        if (m_services.shrinkCatalogueMemory)
            m_services.shrinkCatalogueMemory();
        // Comes after the caches are trimmed, so that what they gave up is already free.
        m_heapWatch->releaseNow();
        // Not cancelled by a later resume, and kept until it runs: the scheduler drops a
        // callback whose handle goes.
        std::erase_if(m_backgroundTraces, [](const ScheduledTask &task) { return !task.isPending(); });
        // Each pause adds its own task: two pauses within kBackgroundTraceDelay leave two pending
        // and give two traces. Handles that have finished are removed just before, so the list
        // does not grow with every pause.
        m_backgroundTraces.push_back(
            appScheduler().schedule(std::chrono::duration_cast<std::chrono::milliseconds>(kBackgroundTraceDelay),
                                    [self = QPointer<AppRootState>(this)] {
                                        traceEvent(QStringLiteral("background"));
                                        if (self)
                                            Q_EMIT self->backgroundTraced();
                                    }));
        break;
    case LifecycleState::inactive:
    case LifecycleState::hidden:
    case LifecycleState::detached:
        break;
    }
}

// Also runs when PlayerMemoryMode calls its notifyModeChangeListeners hook, since this root is one
// of those listeners.
void AppRootState::onModeChange()
{
    if (m_services.dropCachedCataloguePages)
        m_services.dropCachedCataloguePages();
    if (m_services.shrinkCatalogueMemory)
        m_services.shrinkCatalogueMemory();
}

// Unlike a pause, this leaves the decoded images in place.
void AppRootState::onMemoryPressure()
{
    if (m_services.shrinkCatalogueMemory)
        m_services.shrinkCatalogueMemory();
    m_heapWatch->releaseNow();
}

void AppRootState::adoptFrameEngine(QObject *engine)
{
    // The unique pointer must be the only owner; a QObject parent would delete the engine a second
    // time. The engine must not be null, and one adopted earlier is deleted by the reset.
    engine->setParent(nullptr);
    m_frameEngine.reset(engine);
}

} // namespace telvora

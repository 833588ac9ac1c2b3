/*
 * Brings the application from its start to the first window, then sets two background jobs. The
 * sequence calls replaceable functions: storage and the secure store run alongside device
 * detection, both are awaited before the old playlist is migrated, and the root is attached after
 * that. One global pointer names the root of the run; attaching sets it, and the application's
 * quit or an explicit end clears it. An exception from an awaited step leaves the sequence before
 * the root exists.
 */
#include "root/startup.h"

#include "base/memory_pressure.h"
#include "base/platform_services.h"
#include "base/preferences.h"
#include "base/scheduler.h"
#include "base/secure_store.h"
#include "catalogue/catalogue_upkeep.h"
#include "player/mpv_media_player.h"
#include "root/app_root_state.h"
#include "root/bridges.h"
#include "root/root_log.h"
#include "shell/focus/focus_highlight_mode.h"
#include "shell/qml_modules.h"
#include "shell/theme.h"
#include "shell/ui/decoded_image_cache.h"
#include "shell/ui/logo_cache.h"
#include "shell/ui/tap_tracker.h"
#include "sources/legacy_migration.h"
#include "sources/playlist_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace telvora {

namespace {

AppRootState *g_root = nullptr;

// For the best-effort jobs after the first frame; the next start runs them again.
QCoro::Task<void> runDroppingErrors(std::function<QCoro::Task<void>()> job, const char *what)
{
    // The job is a by-value parameter, so its captures live in this coroutine's frame until the
    // task ends. A throw while starting it and one while awaiting it both land in the handler.
    try {
        auto task = job();
        co_await task;
    } catch (...) {
        qCDebug(lcRoot, "the %s after start-up failed", what);
    }
}

void attachRoot(std::function<void()> firstFrame)
{
    if (!loadAppFonts())
        std::fprintf(stderr, "Telvora: the Archivo fonts could not be loaded.\n");

    auto *root = new AppRootState(preferences(), defaultRootServices(), qApp);
    g_root = root;
    root->buildScreenTree();

    auto *engine = new QQmlApplicationEngine;
    // The root owns the engine from here, which is why the engine gets no parent: ending the root
    // takes the frame down with it.
    root->adoptFrameEngine(engine);
    // The root goes while the application object still exists.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, root, [root] {
        if (g_root == root)
            g_root = nullptr;
        delete root;
    });
    QObject::connect(engine, &QQmlApplicationEngine::warnings, qApp, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            std::fprintf(stderr, "%s\n", qPrintable(warning.toString()));
    });
    engine->load(qmlModuleFile(QStringLiteral("Root"), QStringLiteral("Main.qml")));
    auto *window = engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    // The throw passes through runAppRoot into the start-up sequence, so the delayed jobs set
    // after that call are not started.
    if (!window)
        throw StateError(QStringLiteral("the main window could not be loaded."));

    // The platform's window states as the lifecycle of the application.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, root, [root](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive:
            root->onLifecycleChange(LifecycleState::resumed);
            break;
        case Qt::ApplicationInactive:
            root->onLifecycleChange(LifecycleState::inactive);
            break;
        case Qt::ApplicationHidden:
            root->onLifecycleChange(LifecycleState::hidden);
            break;
        case Qt::ApplicationSuspended:
            root->onLifecycleChange(LifecycleState::paused);
            break;
        }
    });
    auto *pressure = new MemoryPressureWatch(root);
    QObject::connect(pressure, &MemoryPressureWatch::pressure, root, [root] {
        traceEvent(QStringLiteral("memory pressure"));
        root->onMemoryPressure();
    });
    // Minimizing counts as paused whatever the platform reports as application state. Coming back
    // into view sends nothing from here; resumed comes from the application state alone.
    QObject::connect(window, &QWindow::visibilityChanged, root, [root](QWindow::Visibility visibility) {
        if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
            root->onLifecycleChange(LifecycleState::paused);
    });

    // The connection is shared with its own callback so that the first swap can disconnect it;
    // later frames then no longer reach firstFrame.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [once, firstFrame] {
        QObject::disconnect(*once);
        firstFrame();
    });
    // Shown only now that the root exists, so no empty window flashes up.
    window->show();
}

} // namespace

AppRootState *appRootState()
{
    return g_root;
}

void endAppRoot()
{
    // The pointer is emptied before the destructor runs, so appRootState() gives null during the
    // teardown. A second call deletes null, which does nothing.
    delete std::exchange(g_root, nullptr);
}

StartupServices appStartupServices()
{
    StartupServices s;
    s.registerTapTracker = [] {
        TapTracker::registerGlobal();
        FocusHighlightMode::registerGlobal();
    };
    s.openStorage = []() -> QCoro::Task<void> {
        // The delegate lives in this coroutine's frame, so it outlasts the opening that uses it;
        // the co_await must stay in the same scope.
        RegistryCatalogueStartup delegate;
        auto storage = openCatalogueStorage(delegate);
        co_await storage;
    };
    s.loadSecureStore = []() -> QCoro::Task<void> {
        auto load = telvora::loadSecureStore();
        co_await load;
    };
    s.detectDevice = [] { return telvora::detectDevice(); };
    s.initMediaBackend = [] { MpvMediaPlayer::initialiseBackend(); };
    s.forceTraditionalFocusHighlight = [] { FocusHighlightMode::instance().setForceTraditional(true); };
    s.setImageCacheLimits = [](qint64 bytes, int entries) {
        DecodedImageCache::instance().setMaximumBytes(bytes);
        DecodedImageCache::instance().setMaximumEntries(entries);
    };
    s.migrateLegacyPlaylist = [](PlaylistService &service) { return telvora::migrateLegacyPlaylist(service); };
    s.runAppRoot = attachRoot;
    s.startupMaintenance = [] { return telvora::startupMaintenance(); };
    s.pruneLogoCache = [] { return telvora::pruneLogoCache(); };
    s.trace = [](const QString &name, const QString &detail) { traceEvent(name, detail); };
    s.later = [](int delayMs, std::function<void()> job) {
        // They go with the root (set before them): an ended run leaves none to a later one.
        QObject *context = g_root ? static_cast<QObject *>(g_root) : QCoreApplication::instance();
        QTimer::singleShot(delayMs, context, std::move(job));
    };
    return s;
}

// The services are taken by value because the sequence suspends: a reference could outlive the
// caller's struct.
QCoro::Task<void> runStartupSequence(StartupServices s)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    s.registerTapTracker();

    // Storage and the secure store start together and run while the next steps go on.
    auto storage = s.openStorage();
    auto secure = s.loadSecureStore();

    auto detect = s.detectDevice();
    co_await detect;
    const DeviceFlags flags = deviceFlags();
    if (!flags.isTvDevice)
        s.initMediaBackend();
    if (flags.isTvDevice)
        s.forceTraditionalFocusHighlight();
    // The limits are 40 MiB with 300 entries against 80 MiB. A TV device gets the smaller pair
    // even when it is not constrained.
    if (flags.isConstrainedDevice || flags.isTvDevice)
        s.setImageCacheLimits(41'943'040, 300);
    else
        s.setImageCacheLimits(83'886'080, -1);

    co_await storage;
    co_await secure;

    {
        // The service keeps a pointer to the language, so the language is declared first and
        // destroyed last. Both end with this block, before the root makes its own.
        ShellSourceLanguage language;
        PlaylistService service(&language);
        auto migration = s.migrateLegacyPlaylist(service);
        co_await migration;
    }

    // Copied out of the services, since the first frame may come after this coroutine and its
    // parameter are gone. The stopwatch is copied too and keeps its start time.
    auto trace = s.trace;
    s.runAppRoot([stopwatch, trace] { trace(QStringLiteral("first frame"), QStringLiteral("%1 ms").arg(stopwatch.elapsed())); });

    auto maintenance = s.startupMaintenance;
    // Set after the root is attached, so that the timers belong to it. Both delays count from
    // here: maintenance after 15 s, the prune 5 s later.
    s.later(kMaintenanceDelayMs, [maintenance] { runDroppingErrors(maintenance, "catalogue maintenance"); });
    auto prune = s.pruneLogoCache;
    s.later(kLogoPruneDelayMs, [prune] { runDroppingErrors(prune, "logo cache prune"); });
}

} // namespace telvora

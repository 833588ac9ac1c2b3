#include "root/instance_lock.h"

#include "root/root_log.h"
#include "shell/app.h"
#include "shell/qml_modules.h"
#include "shell/theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace telvora {

std::unique_ptr<QLockFile> lockInstance(const QString &dataFolder)
{
    auto lock = std::make_unique<QLockFile>(QDir(dataFolder).filePath(QString::fromLatin1(kInstanceLockFileName)));
    // Stale only when its process is gone: an instance that has run for days still holds it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() == QLockFile::LockFailedError)
        return nullptr;
    qCWarning(lcRoot, "the instance lock cannot be made in the data folder; the start goes on without it");
    return std::make_unique<QLockFile>(QString());
}

bool windowsCanBeShown()
{
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

bool showAlreadyRunningWindow(std::function<void()> closed)
{
    loadAppFonts();
    if (!App::instance())
        App::install(new App(qApp));
    auto *engine = new QQmlApplicationEngine(qApp);
    engine->load(qmlModuleFile(QStringLiteral("Root"), QStringLiteral("AlreadyRunning.qml")));
    auto *window = engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    if (!window) {
        engine->deleteLater();
        return false;
    }
    // Closing the last window would end the loop with 0 before the host reports the failure.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(window, &QWindow::visibleChanged, engine, [engine, closed](bool visible) {
        if (visible)
            return;
        engine->deleteLater();
        closed();
    });
    window->show();
    return true;
}

} // namespace telvora

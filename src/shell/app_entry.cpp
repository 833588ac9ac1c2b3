#include "shell/app_entry.h"

#include "shell/theme.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace telvora {

namespace {

void failStartup(const QString &reason)
{
    std::fprintf(stderr, "Telvora could not start: %s\n", qPrintable(reason));
    std::fflush(stderr);
    // Leave the event loop once it runs; exit() before exec() would be lost.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
}

} // namespace

void appMain(const QStringList &arguments)
{
    Q_UNUSED(arguments);

    // Archivo comes from the resources; a missing face falls back to the system font.
    if (!loadAppFonts())
        std::fprintf(stderr, "Telvora: the Archivo fonts could not be loaded.\n");

    auto *engine = new QQmlApplicationEngine(qApp);
    const QUrl rootUrl(QStringLiteral("qrc:/telvora/shell/Main.qml"));

    QObject::connect(
        engine, &QQmlApplicationEngine::objectCreated, qApp,
        [rootUrl](QObject *object, const QUrl &url) {
            if (url != rootUrl)
                return;
            auto *window = qobject_cast<QQuickWindow *>(object);
            if (!window) {
                failStartup(QStringLiteral("the main window could not be created."));
                return;
            }
            // Shown only now that the root exists, so no empty window flashes up.
            window->show();
        },
        Qt::QueuedConnection);
    QObject::connect(engine, &QQmlApplicationEngine::warnings, qApp, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            std::fprintf(stderr, "%s\n", qPrintable(warning.toString()));
    });

    engine->load(rootUrl);
    if (engine->rootObjects().isEmpty())
        failStartup(QStringLiteral("the main window could not be loaded."));
}

} // namespace telvora

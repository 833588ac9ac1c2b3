#include "host/host_app.h"

#include "host/app_icon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QWindow>

#include <clocale>
#include <cstdio>

namespace telvora::host {

void reportStartupFailure(const QString &reason)
{
    std::fprintf(stderr, "Telvora could not start: %s\n", qPrintable(reason));
    std::fflush(stderr);
    // Closing a shown window must not end the loop with 0 first.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    for (QWindow *window : QGuiApplication::topLevelWindows())
        window->close();
    // exit() before exec() would be lost: leave the loop once it runs.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
}

QStringList entryArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromUtf8(argv[i]));
    return arguments;
}

int runHost(int argc, char *argv[], const HostEntry &entry)
{
    // Names first: every data path is derived from them.
    QCoreApplication::setOrganizationName(QStringLiteral("Corvanta"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("corvanta.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Telvora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TELVORA_VERSION "+" TELVORA_BUILD_NUMBER));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));

    // libmpv renders through OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);

    QGuiApplication app(argc, argv);
    // libmpv refuses to start with a locale whose decimal separator is not a point; Qt sets
    // the locale from the environment when the application object is created.
    std::setlocale(LC_NUMERIC, "C");

    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    QGuiApplication::setWindowIcon(icon);

    // The application object took its own options (-platform, …) out of argv.
    entry(entryArguments(argc, argv), reportStartupFailure);
    return app.exec();
}

} // namespace telvora::host

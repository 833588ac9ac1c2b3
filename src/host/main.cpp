// The host program: the application object, its names, the scene-graph back-end, then the
// library's entry.

#include "root/app_entry.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <clocale>

int main(int argc, char *argv[])
{
    // Names first: every data path is derived from them.
    QCoreApplication::setOrganizationName(QStringLiteral("Corvanta"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("corvanta.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Telvora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TELVORA_VERSION "+" TELVORA_BUILD_NUMBER));

    // libmpv renders through OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);

    QGuiApplication app(argc, argv);
    // libmpv refuses to start with a locale whose decimal separator is not a point; Qt sets
    // the locale from the environment when the application object is created.
    std::setlocale(LC_NUMERIC, "C");

    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    telvora::appMain(arguments);
    return app.exec();
}

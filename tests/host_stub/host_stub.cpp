// The host program with a stand-in for the library's entry: it loads the real main window
// without the start-up sequence (TELVORA_STUB_ROOT=main), or a root that does not load
// (=broken). It prints what the test checks: the names, the arguments, the window as shown.

#include "host/host_app.h"
#include "shell/app.h"
#include "shell/qml_modules.h"
#include "shell/theme.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

using namespace telvora;

namespace {

// Standard output into a pipe is buffered in blocks. The flush hands over each line at once, so
// those already printed survive if the program crashes or is killed.
void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void stubEntry(const QStringList &arguments, host::StartupFailureReport onFailure)
{
    print(QStringLiteral("names %1|%2|%3|%4|%5")
              .arg(QCoreApplication::organizationName(), QCoreApplication::organizationDomain(),
                   QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                   QGuiApplication::desktopFileName()));
    print(QStringLiteral("icon %1").arg(QGuiApplication::windowIcon().availableSizes().size()));
    // Hex keeps spaces, line breaks and non-ASCII text from disturbing the line format: "a b" is
    // printed as 612062.
    for (const QString &argument : arguments)
        print(QStringLiteral("argument ") + QString::fromLatin1(argument.toUtf8().toHex()));

    // The application object owns both this and the engine, so they stay alive after this function
    // returns.
    auto *app = new App(qApp);
    App::install(app);
    auto *engine = new QQmlApplicationEngine(qApp);
    const QByteArray root = qgetenv("TELVORA_STUB_ROOT");
    if (root == "broken")
        engine->loadData("import QtQuick\nWindow { this is not QML }");
    else
        engine->load(qmlModuleFile(QStringLiteral("Root"), QStringLiteral("Main.qml")));
    // The pointer is null when nothing was loaded and also when the first root object is not a
    // Quick window. Both end in the failure report.
    auto *window = engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    if (!window) {
        onFailure(QStringLiteral("the main window could not be loaded."));
        return;
    }
    print(QStringLiteral("loaded visible=%1").arg(window->isVisible() ? "true" : "false"));
    // Connected before show(), or the change to visible would be missed. Closing the window emits
    // the signal again with false, which is why the handler ignores that value.
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible)
            return;
        // Without a theme the colour is invalid and its name prints as #000000.
        const QColor background = App::instance()->theme() ? App::instance()->theme()->colors().background : QColor();
        print(QStringLiteral("shown %1|%2,%3,%4,%5|%6|%7")
                  .arg(window->title())
                  .arg(window->x())
                  .arg(window->y())
                  .arg(window->width())
                  .arg(window->height())
                  .arg(window->color().name(), background.name()));
        // The user closes it.
        QTimer::singleShot(0, window, [window] { window->close(); });
    });
    window->show();
}

} // namespace

int main(int argc, char *argv[])
{
    return host::runHost(argc, argv, stubEntry);
}

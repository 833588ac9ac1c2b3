// The real program, its host and entry, telling what it shows: once its first window is on
// screen, it prints that window's title and shown texts (one a line, top to bottom), then closes
// it as the user's OK would. The root's tests start it where a start's window is what they check;
// the driver's screenshots go to TELVORA_PROBE_SHOTS.

#include "host/host_app.h"
#include "journeys/app_driver.h"
#include "root/app_entry.h"
#include "support/sanitized_exit.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

using namespace telvora;

namespace {

void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    return host::runHost(argc, argv, [](const QStringList &arguments, host::StartupFailureReport onFailure) {
        appMain(arguments, onFailure);
        QTimer::singleShot(0, qApp, [] {
            journeys::AppDriver driver(qEnvironmentVariable("TELVORA_PROBE_SHOTS"));
            QQuickWindow *window = driver.window();
            if (!window) {
                print(QStringLiteral("no window"));
                QCoreApplication::exit(2);
                return;
            }
            print(QStringLiteral("title ") + window->title());
            for (const QString &text : driver.shownTexts())
                print(QStringLiteral("text ") + text);
            telvora::test::keepGlDriversLoaded();
            window->close();
        });
    });
}

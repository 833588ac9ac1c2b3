// telvora-demo: local stand-ins for the services the app talks to (the account service with its
// Google sign-in endpoints, an Xtream Codes panel, its M3U link and guide, and media), so that
// every screen can be tried without real accounts. Serves on 127.0.0.1 only.

#include "support/http_test_server.h"
#include "telvora-demo/demo_account.h"
#include "telvora-demo/demo_media.h"
#include "telvora-demo/demo_panel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <unistd.h>

using namespace telvora;
using namespace telvora::demo;

namespace {

// Runs two HTTP servers in one process, one for the account service and one for the panel with its
// media, until a signal ends the event loop. The options are checked first, then both servers are
// opened, and only then are the services created and attached. The addresses printed at the end
// come from the servers themselves, since a port of 0 lets the system choose. The exit code is 2
// for bad options and 1 when a server cannot be opened.
constexpr quint16 kAccountPort = 8780;
constexpr quint16 kPanelPort = 8781;
constexpr int kDefaultSize = 2000;

// Read end, then write end. They are at file scope because a signal handler is given nothing but
// the signal number.
int stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    // A handler may only call async-signal-safe functions: write() is one,
    // QCoreApplication::quit() is not. The byte's value carries no meaning; its arrival wakes the
    // notifier.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so that running ffmpeg children are ended with it.
void quitOnStopSignals(QCoreApplication &app)
{
    // Without a pipe no handler is installed, and the signals keep the action they had.
    if (::pipe(stopPipe) != 0)
        return;
    // The application owns the notifier, which turns the byte into a quit() on the event loop's
    // own thread.
    auto *notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action{};
    // The handlers go in last, when the pipe they write to is open.
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Gives the fallback when the option is absent and nothing when its value is unusable, so that
// main() can tell the two apart.
std::optional<quint16> portOption(const QCommandLineParser &parser, const char *name, quint16 fallback)
{
    if (!parser.isSet(QLatin1String(name)))
        return fallback;
    bool ok = false;
    const uint port = parser.value(QLatin1String(name)).toUInt(&ok);
    // Text and negative numbers fail in toUInt(). The range is checked before the narrowing below,
    // which would turn 65536 into 0 and so into "any free port".
    if (!ok || port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The cache location used below is derived from this name, so changing it moves the media
    // cache.
    QCoreApplication::setApplicationName(QStringLiteral("telvora-demo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TELVORA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in services for Telvora: an account service (with the Google sign-in endpoints), an "
                       "Xtream Codes panel with its M3U link, guide and media. Listens on 127.0.0.1 only."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("account-port"),
                      QStringLiteral("Port of the account service (default %1; 0: any free port).").arg(kAccountPort),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("panel-port"),
                      QStringLiteral("Port of the panel, M3U link and media (default %1; 0: any free port).").arg(kPanelPort),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("size"),
                      QStringLiteral("Live channels of the catalogue (default %1); films are one and a half times as many.")
                          .arg(kDefaultSize),
                      QStringLiteral("N")});
    // process() ends the program itself for --help, --version and unknown options, before any port
    // is opened.
    parser.process(app);

    const std::optional<quint16> accountPort = portOption(parser, "account-port", kAccountPort);
    const std::optional<quint16> panelPort = portOption(parser, "panel-port", kPanelPort);
    // Starts true so that the default size passes the check; toInt() sets it to false for text
    // that is not a number.
    bool sizeOk = true;
    const int size = parser.isSet(QStringLiteral("size")) ? parser.value(QStringLiteral("size")).toInt(&sizeOk) : kDefaultSize;
    if (!accountPort || !panelPort || !sizeOk || size < 1 || size > 1'000'000) {
        std::fprintf(stderr, "telvora-demo: a port is 0 to 65535 and the size 1 to 1000000 (see --help)\n");
        return 2;
    }

    // Declared outside the try block so that the servers live until main() returns. If the second
    // one fails, the first is released on the way out.
    std::unique_ptr<test::HttpTestServer> accountServer;
    std::unique_ptr<test::HttpTestServer> panelServer;
    try {
        accountServer = std::make_unique<test::HttpTestServer>(*accountPort);
        panelServer = std::make_unique<test::HttpTestServer>(*panelPort);
    } catch (const std::exception &) {
        std::fprintf(stderr, "telvora-demo: cannot listen on 127.0.0.1 port %u or %u (already in use?)\n",
                     unsigned(*accountPort), unsigned(*panelPort));
        return 1;
    }
    // A signal that comes between here and exec() is not lost: its byte waits in the pipe until
    // the loop starts.
    quitOnStopSignals(app);

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Must be declared before the panel, which keeps a reference to it: locals are destroyed in
    // reverse order, so the media outlives the panel.
    DemoMedia media(QDir(cache).filePath(QStringLiteral("media")));
    DemoAccountService account;
    account.serveOn(*accountServer);
    // The panel is given the port really in use, as *panelPort may be 0.
    DemoPanel panel(size, panelServer->port(), media);
    panel.serveOn(*panelServer);
    media.prepareFilm();

    const QByteArray accountOrigin = "http://127.0.0.1:" + QByteArray::number(accountServer->port());
    const DemoCatalogue &catalogue = panel.catalogue();
    std::printf("telvora-demo: stand-in services on 127.0.0.1 (Ctrl+C stops them)\n"
                "  Account service:  %s/api/v1\n"
                "  Web and Google:   %s\n"
                "  Demo account:     %s  password %s  (after \"Forgot password\": %s)\n"
                "  Xtream panel:     %s  user %s  password %s\n"
                "  M3U link:         %s\n"
                "  Live streams:     %s/demo/live-streams  (those asked for, and those playing)\n"
                "  Catalogue:        %d live channels in %d categories, %d films, %d series\n"
                "  Media cache:      %s\n",
                accountOrigin.constData(), accountOrigin.constData(), DemoAccountService::kDemoEmail,
                DemoAccountService::kDemoPassword, DemoAccountService::kTemporaryPassword,
                qPrintable(panel.origin()), DemoPanel::kUser, DemoPanel::kPassword, qPrintable(panel.m3uLink()),
                qPrintable(panel.origin()), catalogue.liveCount(), catalogue.liveCategoryCount(), catalogue.filmCount(), catalogue.seriesCount(),
                qPrintable(QDir::toNativeSeparators(media.folder())));
    // When stdout is a pipe or a file it is fully buffered, and a script waiting for the addresses
    // would see nothing while the loop runs.
    std::fflush(stdout);
    // quit() makes this return 0; the services and servers are then destroyed before the
    // application object.
    const int code = app.exec();
    return code;
}

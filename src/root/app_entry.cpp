#include "root/app_entry.h"

#include "root/startup.h"

#include <QCoreApplication>
#include <QTimer>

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

QCoro::Task<void> start()
{
    try {
        auto sequence = runStartupSequence(appStartupServices());
        co_await sequence;
    } catch (const std::exception &e) {
        failStartup(QString::fromUtf8(e.what()));
    } catch (...) {
        failStartup(QStringLiteral("unknown error."));
    }
}

} // namespace

void appMain(const QStringList &arguments)
{
    Q_UNUSED(arguments);
    start();
}

} // namespace telvora

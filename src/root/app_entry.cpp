#include "root/app_entry.h"

#include "root/startup.h"

namespace telvora {

namespace {

QCoro::Task<void> start(StartupFailure onFailure)
{
    try {
        auto sequence = runStartupSequence(appStartupServices());
        co_await sequence;
    } catch (const std::exception &e) {
        onFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        onFailure(QStringLiteral("unknown error."));
    }
}

} // namespace

void appMain(const QStringList &arguments, StartupFailure onFailure)
{
    Q_UNUSED(arguments);
    start(std::move(onFailure));
}

} // namespace telvora

/*
 * Formats durations and opens web addresses. openExternalUrl checks the text and passes the
 * address to launchExternal, which uses the replacement launcher if one is set and the desktop's
 * otherwise.
 */
#include "shell/ui/display_elements.h"

#include "base/errors.h"

#include <QDesktopServices>
#include <QUrl>

namespace telvora {

QString formatDuration(qint64 micros)
{
    const qint64 d = std::max<qint64>(micros, 0);
    // 3,725,000,000 microseconds are 1 hour, 62 - 60 = 2 minutes and 3725 - 3720 = 5 seconds:
    // "1:02:05". Part seconds are cut off.
    const qint64 hours = d / 3'600'000'000LL;
    const qint64 minutes = d / 60'000'000LL - hours * 60;
    const qint64 seconds = d / 1'000'000LL - (d / 60'000'000LL) * 60;
    const QString mmss = QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    return hours < 1 ? mmss : QString::number(hours) + QLatin1Char(':') + mmss;
}

namespace {
ExternalLauncher testLauncher;
}

void setExternalLauncherForTests(ExternalLauncher launcher)
{
    testLauncher = std::move(launcher);
}

QCoro::Task<void> openExternalUrl(QString text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host is checked separately, since a URL can be valid without one.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw ArgumentError(QStringLiteral("Not a web address."));
    launchExternal(url);
    co_return;
}

bool launchExternal(const QUrl &url)
{
    return testLauncher ? testLauncher(url) : QDesktopServices::openUrl(url);
}

} // namespace telvora

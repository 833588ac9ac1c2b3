#include "shell/ui/display_elements.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/scheduler.h"

#include <QDesktopServices>
#include <QUrl>

namespace telvora {

QString formatDuration(qint64 micros)
{
    const qint64 d = std::max<qint64>(micros, 0);
    const qint64 hours = d / 3'600'000'000LL;
    const qint64 minutes = d / 60'000'000LL - hours * 60;
    const qint64 seconds = d / 1'000'000LL - (d / 60'000'000LL) * 60;
    const QString mmss = QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    return hours < 1 ? mmss : QString::number(hours) + QLatin1Char(':') + mmss;
}

struct MinuteClock::Tick {
    ScheduledTask task;
};

MinuteClock::MinuteClock() : m_value(QDateTime::fromMSecsSinceEpoch(appClock().nowMillis())) {}

MinuteClock &MinuteClock::instance()
{
    static MinuteClock *clock = new MinuteClock;
    return *clock;
}

bool MinuteClock::ticking() const
{
    return m_tick && m_tick->task.isPending();
}

void MinuteClock::setNow()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(appClock().nowMillis());
    if (now == m_value)
        return;
    m_value = now;
    Q_EMIT valueChanged();
}

void MinuteClock::scheduleTick()
{
    // Minutes count from the first listener, not from the wall clock's minute boundaries.
    m_tick->task = appScheduler().schedule(std::chrono::seconds(60), [this] {
        setNow();
        if (m_tick)
            scheduleTick();
    });
}

void MinuteClock::addListener()
{
    ++m_listeners;
    if (m_tick)
        return;
    setNow();
    m_tick = std::make_shared<Tick>();
    scheduleTick();
}

void MinuteClock::removeListener()
{
    if (m_listeners == 0)
        return;
    if (--m_listeners > 0)
        return;
    if (m_tick)
        m_tick->task.cancel();
    m_tick.reset();
}

void FullscreenRequest::trigger()
{
    m_pending = true;
    Q_EMIT triggered();
}

bool FullscreenRequest::take()
{
    const bool was = m_pending;
    m_pending = false;
    return was;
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

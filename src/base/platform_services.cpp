/*
 * Keeps process-wide state in plain variables without locks, so its callers must share one thread.
 * Wakelock holders gather in a set, and each change of membership goes through applyWakelock to
 * the installed platform or, by default, to a D-Bus client that brings the inhibition it holds in
 * line with the wish. Beside that stand a trace log, a listener list called from a copy, a flag
 * that signals its changes, and device flags that keep their defaults until set.
 */
#include "base/platform_services.h"

#include "base/base_log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace telvora {

namespace {

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

class ScreenSaverWakelock final : public WakelockPlatform {
public:
    void setScreenAwake(bool on) override
    {
        // The wish is kept even when sync() can send nothing, so a later call can still act on it.
        m_wanted = on;
        sync();
    }

private:
    static QDBusMessage call(const QString &method)
    {
        return QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService, method);
    }

    // One call in flight at a time; the reply decides what follows, so on/off/on never leaves
    // a stale inhibition behind.
    void sync()
    {
        if (m_pending)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        if (m_wanted && !m_cookie) {
            QDBusMessage message = call(QStringLiteral("Inhibit"));
            message << QStringLiteral("Telvora") << QStringLiteral("Playing video");
            // m_context owns the watcher and is the handler's context, so destroying this object
            // also drops the handler that captured it.
            auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), &m_context);
            m_pending = true;
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context,
                             [this](QDBusPendingCallWatcher *w) {
                                 w->deleteLater();
                                 // Cleared before the error check, because a refusal that left it
                                 // set would block every later sync().
                                 m_pending = false;
                                 const QDBusPendingReply<uint> reply = *w;
                                 if (reply.isError()) {
                                     // Ignored; the next change or resume tries again.
                                     qCDebug(lcBase, "the screen saver refused the inhibition (%s)",
                                             qPrintable(reply.error().name()));
                                     return;
                                 }
                                 m_cookie = reply.value();
                                 // The wish may have changed during the call: after on then off,
                                 // the new cookie meets m_wanted == false and UnInhibit goes out
                                 // now.
                                 sync();
                             });
        } else if (!m_wanted && m_cookie) {
            QDBusMessage message = call(QStringLiteral("UnInhibit"));
            message << *m_cookie;
            // Forgotten without waiting for a reply, so the next on asks for a new inhibition with
            // its own cookie.
            m_cookie.reset();
            bus.asyncCall(message);
        }
    }

    QObject m_context;
    bool m_wanted = false;
    bool m_pending = false;
    // Set only while an inhibition is held; UnInhibit needs it to name which one ends.
    std::optional<uint> m_cookie;
};

WakelockPlatform *g_wakelockOverride = nullptr;
std::set<const void *> g_wakelockHolders;

WakelockPlatform &wakelockPlatform()
{
    if (g_wakelockOverride)
        return *g_wakelockOverride;
    // Never destroyed: the bus may be gone at exit, and the inhibition ends with the connection.
    static WakelockPlatform *const screenSaver = makeScreenSaverWakelock().release();
    return *screenSaver;
}

std::vector<std::pair<ModeChangeListenerId, ModeChangeListener>> g_modeListeners;
ModeChangeListenerId g_nextModeListenerId = 1;

DeviceFlags g_deviceFlags;

} // namespace

std::unique_ptr<WakelockPlatform> makeScreenSaverWakelock()
{
    return std::make_unique<ScreenSaverWakelock>();
}

void setWakelockPlatform(WakelockPlatform *platform)
{
    // The newly installed platform hears the current state only at the next applyWakelock.
    g_wakelockOverride = platform;
}

void applyWakelock()
{
    wakelockPlatform().setScreenAwake(!g_wakelockHolders.empty());
}

void acquireWakelock(const void *holder)
{
    // Holds are not counted: a holder that acquires twice is entered once, and a single release
    // removes it.
    if (g_wakelockHolders.insert(holder).second)
        applyWakelock();
}

void releaseWakelock(const void *holder)
{
    if (g_wakelockHolders.erase(holder) > 0)
        applyWakelock();
}

bool wakelockHeldBy(const void *holder)
{
    return g_wakelockHolders.count(holder) > 0;
}

void clearWakelockHoldersForTests()
{
    g_wakelockHolders.clear();
}

void traceEvent(const QString &name, const std::optional<QString> &detail)
{
    // noquote keeps QDebug from wrapping the texts in quotes and escaping them.
    if (detail)
        qCDebug(lcTrace).noquote() << name << *detail;
    else
        qCDebug(lcTrace).noquote() << name;
}

ModeChangeListenerId addModeChangeListener(ModeChangeListener callback)
{
    // Ids only count up, so a removed listener's id does not come to mean a later one.
    const ModeChangeListenerId id = g_nextModeListenerId++;
    g_modeListeners.emplace_back(id, std::move(callback));
    return id;
}

void removeModeChangeListener(ModeChangeListenerId id)
{
    std::erase_if(g_modeListeners, [id](const auto &entry) { return entry.first == id; });
}

void notifyModeChangeListeners()
{
    // A copy: a listener may remove itself or others while the round runs.
    const auto listeners = g_modeListeners;
    // A listener removed during the round is still called in it, and one added waits for the next,
    // so what a callback uses must outlive the round.
    for (const auto &[id, callback] : listeners)
        callback();
}

int modeChangeListenerCount()
{
    return int(g_modeListeners.size());
}

MemoryModeFlag &MemoryModeFlag::instance()
{
    static MemoryModeFlag flag;
    return flag;
}

void MemoryModeFlag::setActive(bool active)
{
    if (m_active == active)
        return;
    // Stored before the signal, so a slot that reads active() sees the new value.
    m_active = active;
    Q_EMIT activeChanged(active);
}

bool playerMemoryModeActive()
{
    return MemoryModeFlag::instance().active();
}

const DeviceFlags &deviceFlags()
{
    return g_deviceFlags;
}

void setDeviceFlagsForTests(const DeviceFlags &flags)
{
    g_deviceFlags = flags;
}

QCoro::Task<void> detectDevice()
{
    co_return;
}

} // namespace telvora

#pragma once
// Small process-wide services that every subsystem may use, from the UI thread only: the
// wakelock holders, the trace events, the memory-mode listeners and the device flags.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace telvora {

// ---- Wakelock

// The platform's screen wakelock. Implementations never block and ignore their own errors.
class WakelockPlatform {
public:
    virtual ~WakelockPlatform() = default;
    virtual void setScreenAwake(bool on) = 0;
};

// org.freedesktop.ScreenSaver Inhibit/UnInhibit on the session bus.
std::unique_ptr<WakelockPlatform> makeScreenSaverWakelock();

// Installs the platform (not owned); nullptr goes back to the D-Bus one.
void setWakelockPlatform(WakelockPlatform *platform);

// WakelockHolders: holders compared by identity. The platform is told only when membership
// changes (and again on applyWakelock, e.g. on resume).
void acquireWakelock(const void *holder);
void releaseWakelock(const void *holder);
void applyWakelock();
bool wakelockHeldBy(const void *holder);
void clearWakelockHoldersForTests();

// ---- Trace events

// Writes the name and detail at debug level to telvora.trace. The detail never holds a URL or a
// secret.
void traceEvent(const QString &name, const std::optional<QString> &detail = std::nullopt);

// ---- Memory-mode listeners

using ModeChangeListener = std::function<void()>;
using ModeChangeListenerId = quint64;

ModeChangeListenerId addModeChangeListener(ModeChangeListener callback);
void removeModeChangeListener(ModeChangeListenerId id);
// Calls every listener once, in the order they were added.
void notifyModeChangeListeners();
int modeChangeListenerCount();

// True while the player's memory mode is on; the player sets it, pictures watch it.
class MemoryModeFlag : public QObject {
    Q_OBJECT
public:
    static MemoryModeFlag &instance();
    bool active() const { return m_active; }
    void setActive(bool active);
Q_SIGNALS:
    void activeChanged(bool active);

private:
    bool m_active = false;
};
bool playerMemoryModeActive();

// ---- Device flags

struct DeviceFlags {
    bool isTvDevice = false;
    bool isConstrainedDevice = false;
    bool useExoPlayer = false;
    bool operator==(const DeviceFlags &) const = default;
};

// Fixed for the run; all off in this build.
const DeviceFlags &deviceFlags();
void setDeviceFlagsForTests(const DeviceFlags &flags);

// Sets the device flags; nothing to detect on desktop Linux.
QCoro::Task<void> detectDevice();

} // namespace telvora

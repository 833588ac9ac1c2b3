#pragma once
// Television devices only: while a player is open the decoded-image cache gets small limits;
// the first player in saves the limits, the last one out restores them.

#include <QObject>
#include <QtGlobal>

#include <functional>

namespace telvora {

struct ImageCacheLimits {
    qint64 bytes = 0;
    int images = 0;
    bool operator==(const ImageCacheLimits &) const = default;
};

class PlayerMemoryMode : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
public:
    static constexpr ImageCacheLimits kLiveLimits{12 * 1024 * 1024, 100};
    static constexpr ImageCacheLimits kVodLimits{4 * 1024 * 1024, 30};

    // What the mode acts on: the decoded-image cache and the memory-mode listeners.
    struct Hooks {
        std::function<ImageCacheLimits()> readLimits;
        std::function<void(const ImageCacheLimits &)> setLimits;
        std::function<void()> notifyModeChangeListeners;
        // Clears the image cache after the next frame and asks for a frame.
        std::function<void()> clearImageCacheAfterNextFrame;
    };

    PlayerMemoryMode(bool tvDevice, Hooks hooks) : m_tv(tvDevice), m_hooks(std::move(hooks)) {}

    // The process's instance: off (not a television device) until one is installed.
    static PlayerMemoryMode &instance();
    static void setInstance(PlayerMemoryMode *mode); // not owned; nullptr restores the default

    void enter(bool live);
    void leave();
    bool active() const { return m_active; }
    int openCount() const { return m_openCount; }

signals:
    void activeChanged(bool active);

private:
    bool m_tv;
    Hooks m_hooks;
    int m_openCount = 0;
    ImageCacheLimits m_saved;
    bool m_active = false;
};

} // namespace telvora

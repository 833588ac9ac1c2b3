#pragma once
// The libmpv options one player view sets before its first open, one after the other; the
// first that fails ends the chain silently. Opens wait for the chain's end; another back-end
// has nothing to set.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace telvora {

class MediaPlayer;

// Television devices: reads whether the video decodes in software and how heavy it is (codec
// and size), then runs `heavy` when it is too heavy for that: above 1920×1088, or above 720
// lines in HEVC, AV1 or VP9. `wanted` answers, at each answer, whether the reading goes on.
void readHeavyVideo(MediaPlayer *player, std::function<bool()> wanted, std::function<void()> heavy);

class BackendConfiguration {
public:
    // `cachePauseWait`: the live buffer's step, for a live stream.
    void start(MediaPlayer *player, bool live, const QString &cachePauseWait);
    void whenConfigured(std::function<void()> then);
    // The view went: nothing waits any more.
    void dropWaiting() { m_afterConfigure.clear(); }

private:
    void runStep(size_t index);
    void finish();

    struct Step {
        bool observe;
        QString name;
        QString value;
    };
    MediaPlayer *m_player = nullptr;
    std::vector<Step> m_steps;
    bool m_configured = false;
    bool m_configuring = false;
    std::vector<std::function<void()>> m_afterConfigure;
    // The player's answers can come after this object went.
    std::shared_ptr<BackendConfiguration *> m_self = std::make_shared<BackendConfiguration *>(this);
};

} // namespace telvora

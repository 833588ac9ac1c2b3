/*
 * Sets a native player's cache and decoding properties one after another, and separately judges
 * whether a video is heavy to decode in software. start builds the step list and runStep walks it,
 * each successful reply starting the next step. finish ends the chain on success, failure or a
 * lost player and releases the callbacks queued by whenConfigured. Configured therefore means that
 * the chain has ended, not that each property was accepted.
 */
#include "player/backend_configuration.h"

#include "player/media_player.h"

#include <QStringList>

namespace telvora {

void readHeavyVideo(MediaPlayer *player, std::function<bool()> wanted, std::function<void()> heavy)
{
    // The reads are chained through callbacks, so wanted is asked again after each reply and the
    // check stops once its answer no longer matters.
    player->readNativeProperty(QStringLiteral("hwdec-current"), [=](const QString &hwdec) {
        // The text "no" means that no hardware decoder is in use; any other reply ends the check.
        if (!wanted() || hwdec != QLatin1String("no"))
            return;
        player->readNativeProperty(QStringLiteral("current-tracks/video/codec"), [=](const QString &codec) {
            if (!wanted())
                return;
            player->readNativeProperty(QStringLiteral("current-tracks/video/demux-w"), [=](const QString &w) {
                if (!wanted())
                    return;
                player->readNativeProperty(QStringLiteral("current-tracks/video/demux-h"), [=](const QString &h) {
                    if (!wanted())
                        return;
                    bool ok = false;
                    int width = w.toInt(&ok);
                    if (!ok)
                        width = player->state().width;
                    int height = h.toInt(&ok);
                    if (!ok)
                        height = player->state().height;
                    // Beyond 1920 by 1088 the codec does not matter and the video is heavy. Within
                    // it, 1920x1080 hevc is heavy, while 1280x720 hevc and 1920x1080 h264 are not.
                    if (width <= 1920 && height <= 1088) {
                        static const QStringList heavyCodecs = {QStringLiteral("hevc"), QStringLiteral("av1"),
                                                                QStringLiteral("vp9")};
                        if (height < 721 || !heavyCodecs.contains(codec))
                            return;
                    }
                    heavy();
                });
            });
        });
    });
}

void BackendConfiguration::start(MediaPlayer *player, bool live, const QString &cachePauseWait)
{
    if (m_configured || m_configuring)
        return;
    m_player = player;
    if (!player->isNative()) {
        finish();
        return;
    }
    m_steps = {
        {false, QStringLiteral("cache"), QStringLiteral("yes")},
        {false, QStringLiteral("demuxer-readahead-secs"), live ? QStringLiteral("20") : QStringLiteral("60")},
        {false, QStringLiteral("demuxer-max-back-bytes"), live ? QStringLiteral("2097152") : QStringLiteral("16777216")},
        {false, QStringLiteral("network-timeout"), QStringLiteral("15")},
        {false, QStringLiteral("cache-pause-initial"), QStringLiteral("yes")},
        {false, QStringLiteral("cache-pause-wait"), live ? cachePauseWait : QStringLiteral("15")},
    };
    if (live)
        m_steps.push_back({true, QStringLiteral("demuxer-cache-duration"), {}});
    m_steps.push_back({false, QStringLiteral("framedrop"), QStringLiteral("decoder+vo")});
    m_steps.push_back({true, QStringLiteral("hwdec-current"), {}});
    // Set before the first step, because a reply given at once could run finish, which clears it.
    m_configuring = true;
    runStep(0);
}

void BackendConfiguration::runStep(size_t index)
{
    if (index >= m_steps.size() || !m_player) {
        finish();
        return;
    }
    const Step &step = m_steps[index];
    // The weak pointer lets a reply that arrives after this object is gone do nothing.
    auto next = [self = std::weak_ptr<BackendConfiguration *>(m_self), index](bool ok) {
        const auto alive = self.lock();
        if (!alive)
            return;
        if (ok)
            (*alive)->runStep(index + 1);
        else
            (*alive)->finish(); // the first failure ends the chain silently
    };
    if (step.observe)
        m_player->observeNativeProperty(step.name, next);
    else
        m_player->setNativeProperty(step.name, step.value, next);
}

void BackendConfiguration::finish()
{
    if (m_configured)
        return;
    // Set before the callbacks run, so that a whenConfigured call made inside one runs at once
    // instead of joining a queue that is not emptied again.
    m_configured = true;
    m_configuring = false;
    auto waiting = std::move(m_afterConfigure);
    m_afterConfigure.clear();
    for (auto &then : waiting)
        then();
}

void BackendConfiguration::whenConfigured(std::function<void()> then)
{
    if (m_configured)
        then();
    else
        m_afterConfigure.push_back(std::move(then));
}

} // namespace telvora

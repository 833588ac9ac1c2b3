/*
 * Turns player calls into lines of text in `log` and answers their callbacks from flags the test
 * sets; nothing is played. An open succeeds at once or, while holdOpen is set, parks its callback
 * until completeOpens settles it or dispose drops it. Native calls share the map nativeValues:
 * what a set stores, a later read returns while `native` is true. Track selections change the
 * state directly, without sending a report.
 */
#include "support/fake_media_player.h"

#include <QMetaMethod>

namespace telvora {

void FakeMediaPlayer::open(const QString &url, std::optional<qint64> startMicros, Done done)
{
    log << (startMicros ? QStringLiteral("open %1 start=%2").arg(url).arg(*startMicros) : QStringLiteral("open ") + url);
    if (holdOpen)
        m_heldOpens.push_back(std::move(done));
    else if (done)
        done(true);
}

void FakeMediaPlayer::completeOpens(bool ok, int count)
{
    // A negative count does not reach zero, so the empty queue ends the loop; 2 settles two opens
    // and 0 none.
    while (!m_heldOpens.empty() && count-- != 0) {
        Done done = std::move(m_heldOpens.front());
        // Popped before the call, since the callback may open again or dispose the player, and
        // both change this queue.
        m_heldOpens.pop_front();
        if (done && !disposed)
            done(ok);
    }
}

void FakeMediaPlayer::selectVideoTrack(const QString &id)
{
    log << QStringLiteral("vid ") + id;
    m_state.tracks.currentVideo = id;
}

void FakeMediaPlayer::selectAudioTrack(const QString &id)
{
    log << QStringLiteral("aid ") + id;
    m_state.tracks.currentAudio = id;
}

void FakeMediaPlayer::selectSubtitleTrack(const QString &id)
{
    log << QStringLiteral("sid ") + id;
    m_state.tracks.currentSubtitle = id;
}

void FakeMediaPlayer::setNativeProperty(const QString &name, const QString &value, Done done)
{
    log << QStringLiteral("set %1=%2").arg(name, value);
    // A refused value is logged but not stored, so a later read still gives the old one.
    const bool ok = native && name != failingProperty;
    if (ok)
        nativeValues[name] = value;
    if (done)
        done(ok);
}

void FakeMediaPlayer::observeNativeProperty(const QString &name, Done done)
{
    log << QStringLiteral("observe ") + name;
    if (done)
        done(native);
}

void FakeMediaPlayer::nativeCommand(const QStringList &args, Done done)
{
    log << QStringLiteral("command ") + args.join(QLatin1Char(' '));
    if (args.size() == 3 && args[0] == QLatin1String("set"))
        nativeValues[args[1]] = args[2];
    if (done)
        done(native);
}

void FakeMediaPlayer::readNativeProperty(const QString &name, TextDone done)
{
    log << QStringLiteral("read ") + name;
    if (done)
        done(native ? nativeValues.value(name) : QString());
}

void FakeMediaPlayer::dispose()
{
    log << QStringLiteral("dispose");
    disposed = true;
    m_heldOpens.clear();
}

QStringList FakeMediaPlayer::logged(const QString &prefix) const
{
    QStringList out;
    for (const QString &line : log)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

void FakeMediaPlayer::setKnownSize(int width, int height)
{
    m_state.width = width;
    m_state.height = height;
}

void FakeMediaPlayer::connectNotify(const QMetaMethod &signal)
{
    // Qt calls this on a connect; a signal connected twice is listed twice.
    subscriptions << QString::fromLatin1(signal.name());
}

} // namespace telvora

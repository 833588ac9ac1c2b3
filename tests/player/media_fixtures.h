#pragma once
// Small media files made by ffmpeg's lavfi sources at test time.

#include "support/http_test_server.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace telvora::test {

class MediaFixtures {
public:
    // Runs ffmpeg with `args` (inputs and encoding) writing `name`; returns the file's bytes.
    QByteArray make(const QString &name, const QStringList &args)
    {
        const QString path = m_dir.filePath(name);
        if (!QFile::exists(path)) {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         QStringList{"-v", "error", "-y", "-nostdin"} + args + QStringList{path});
            ffmpeg.waitForFinished(60'000);
        }
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A film with a picture and sound.
    QByteArray film(int seconds)
    {
        return make(QStringLiteral("film%1.mkv").arg(seconds),
                    {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=10:duration=%1").arg(seconds),
                     "-f", "lavfi", "-i", QStringLiteral("sine=duration=%1").arg(seconds), "-c:v", "libx264",
                     "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    }

    // A live-like MPEG-TS.
    QByteArray transportStream(int seconds)
    {
        return make(QStringLiteral("live%1.ts").arg(seconds),
                    {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=10:duration=%1").arg(seconds),
                     "-f", "lavfi", "-i", QStringLiteral("sine=duration=%1").arg(seconds), "-c:v", "libx264",
                     "-preset", "ultrafast", "-g", "5", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mpegts"});
    }

    // A live-like MPEG-TS at a steady 2 Mb/s: its first second is more than libmpv reads before
    // it shows the first picture.
    QByteArray steadyTransportStream(int seconds)
    {
        return make(QStringLiteral("steady%1.ts").arg(seconds),
                    {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=320x240:rate=25:duration=%1").arg(seconds),
                     "-f", "lavfi", "-i", QStringLiteral("sine=duration=%1").arg(seconds), "-c:v", "libx264",
                     "-preset", "ultrafast", "-g", "5", "-b:v", "2M", "-minrate", "2M", "-maxrate", "2M", "-bufsize",
                     "500k", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mpegts"});
    }

private:
    QTemporaryDir m_dir;
};

// `ts` in `pieces` pieces, `delayMs` apart: a live stream as a provider sends it.
inline HttpAnswer pacedStream(const QByteArray &ts, int pieces, int delayMs)
{
    const qint64 piece = ts.size() / pieces + 1;
    HttpAnswer paced = HttpAnswer::produced([ts, piece](qint64 i) -> std::optional<QByteArray> {
        if (i * piece >= ts.size())
            return std::nullopt;
        return ts.mid(i * piece, piece);
    }, "video/mp2t");
    paced.delayChunks(delayMs);
    return paced;
}

// A live stream whose first fill the test ends: `head` bytes of `ts` at once (enough for the
// first picture, less than the buffer libmpv waits for before it plays), nothing more until
// `release` opens, then all the rest at once, so that no later stall can come.
inline HttpAnswer heldFirstFill(const QByteArray &ts, qint64 head, const HttpGate &release)
{
    HttpAnswer answer = HttpAnswer::produced(
        [ts](qint64 i) -> std::optional<QByteArray> {
            if (i > 0)
                return std::nullopt;
            return ts;
        },
        "video/mp2t");
    answer.untilClose().stallAfter(head, release);
    return answer;
}

// `path` on `server` answers `ts` in 60 paced pieces and stalls after five sixths, then whole
// on the next request: a live stream that plays a while, stops and comes back after a
// reconnection. (Half of it is not enough for its first fill to end: libmpv counts less held
// than the bytes sent.)
inline void routeStallingLiveStream(HttpTestServer &server, const QByteArray &path, const QByteArray &ts)
{
    HttpAnswer paced = pacedStream(ts, 60, 50);
    paced.stallAfter(ts.size() * 5 / 6);
    server.route("GET", path, QList<HttpAnswer>{paced, HttpAnswer::bytes(ts, "video/mp2t")});
}

} // namespace telvora::test

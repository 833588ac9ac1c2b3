#pragma once
// Small media files made by ffmpeg's lavfi sources at test time.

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

private:
    QTemporaryDir m_dir;
};

} // namespace telvora::test

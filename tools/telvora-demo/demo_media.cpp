/*
 * Makes short clips with ffmpeg and turns them into HTTP answers: a looped, paced transport stream
 * for a live channel, and one MP4 with byte ranges for films. A clip is entered in m_clips under
 * its file name and made in the background, so an answer can be handed out before its file exists.
 * The clip's gate opens once ffmpeg has ended or failed to start; only then does the "made" flag
 * tell whether the file can be used. The gate is released from QProcess signals, so the thread's
 * event loop must be running.
 */
#include "telvora-demo/demo_media.h"

#include "telvora-demo/looped_transport_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace telvora::demo {

namespace {

// Also the divisor that turns a clip's size into its byte rate. The live file names do not carry
// it, so clips already in the folder must be deleted when it changes.
constexpr int kLiveSeconds = 10;
// Long enough for a resume point: one is kept from 30 s on and up to 95 % of the length.
constexpr int kFilmSeconds = 90;
// A live stream is written every 100 ms, its first 2 seconds at once so that playback starts
// without waiting.
constexpr int kPaceMs = 100;
constexpr int kHeadStartSeconds = 2;
constexpr qint64 kTsPacket = LoopedTransportStream::kPacket;

// The channel number is drawn on the picture and picks one of 12 tones: channel 1 sounds at 385
// Hz, channel 14 at 440 Hz (14 % 12 = 2, 330 + 2 * 55).
QStringList liveArgs(int channelNumber)
{
    // A key frame every 25 frames is one a second at this rate. The format is named because the
    // output file ends in ".part", which tells ffmpeg nothing.
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=480x270:rate=25:duration=%1").arg(kLiveSeconds),
            "-f", "lavfi", "-i",
            // The sound ends a little before the picture, so that passes never overlap.
            QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=48000").arg(330 + channelNumber % 12 * 55).arg(kLiveSeconds - 0.1),
            "-vf",
            QStringLiteral("drawtext=text='Channel %1':fontsize=44:fontcolor=white:box=1:boxcolor=black@0.6:"
                           "boxborderw=12:x=(w-tw)/2:y=(h-th)/2")
                .arg(channelNumber),
            "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-b:v", "300k",
            "-c:a", "aac", "-b:a", "64k", "-f", "mpegts"};
}

// The inputs are mapped in order: picture, two tones, subtitles. The per-stream metadata relies on
// it: audio 0 is the 440 Hz tone, labelled English, and audio 1 the 660 Hz one.
QStringList filmArgs(const QString &subtitles)
{
    const QString seconds = QString::number(kFilmSeconds);
    // "+faststart" puts the MP4 index ahead of the media data, so a player can begin before it has
    // the end of the file.
    return {"-f", "lavfi", "-i", "testsrc=size=480x270:rate=25:duration=" + seconds,
            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + seconds,
            "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=" + seconds,
            "-i", subtitles,
            "-map", "0", "-map", "1", "-map", "2", "-map", "3",
            "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-b:v", "400k",
            "-c:a", "aac", "-b:a", "64k", "-c:s", "mov_text",
            "-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=English",
            "-metadata:s:a:1", "language=fre", "-metadata:s:a:1", "title=Français",
            "-metadata:s:s:0", "language=fre",
            "-movflags", "+faststart", "-f", "mp4"};
}

// One cue per 5 seconds, shown for 4, which makes 18 for a 90 s film. The 13th (i = 12) runs from
// 00:01:00,000 to 00:01:04,000. The hour is fixed at 00, so the film must stay under an hour.
QByteArray subtitleCues()
{
    QByteArray srt;
    for (int i = 0; i < kFilmSeconds / 5; ++i) {
        const auto at = [](int second) {
            return "00:" + QByteArray::number(second / 60).rightJustified(2, '0') + ':' +
                   QByteArray::number(second % 60).rightJustified(2, '0') + ",000";
        };
        srt += QByteArray::number(i + 1) + "\n" + at(i * 5) + " --> " + at(i * 5 + 4) + "\n" +
               "Sous-titre de démonstration n° " + QByteArray::number(i + 1) + "\n\n";
    }
    return srt;
}

} // namespace

DemoMedia::DemoMedia(QString folder, QObject *parent) : QObject(parent), m_folder(std::move(folder))
{
    QDir().mkpath(m_folder);
    // Set on a folder that already existed as well: only the owner may list, read or write it.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

DemoMedia::~DemoMedia()
{
    for (QProcess *ffmpeg : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        // Must come before the kill: the finished handler would otherwise run inside
        // waitForFinished() and report the clip as failed.
        ffmpeg->disconnect(this);
        ffmpeg->kill();
        ffmpeg->waitForFinished(5'000);
    }
}

// Returns at once, often before the file exists; callers wait on the gate before they trust the
// flag. A clip that failed stays in the map, so it is not tried again by this object.
std::shared_ptr<DemoMedia::Clip> DemoMedia::clip(const QString &name, const QStringList &ffmpegArgs)
{
    if (const auto found = m_clips.constFind(name); found != m_clips.constEnd())
        return *found;
    auto made = std::make_shared<Clip>();
    made->path = QDir(m_folder).filePath(name);
    // Entered before ffmpeg starts, so a second request for the same name shares this clip and its
    // gate instead of starting another process.
    m_clips.insert(name, made);
    // Left by an earlier run. A missing file has size 0 too, so one test covers missing and empty.
    if (QFileInfo(made->path).size() > 0) {
        made->made = true;
        made->ready.release();
        return made;
    }
    // Written beside and renamed when complete, so a clip cut short is never taken for one.
    const QString partial = made->path + QStringLiteral(".part");
    auto *ffmpeg = new QProcess(this);
    ffmpeg->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg->setStandardOutputFile(QProcess::nullDevice());
    connect(ffmpeg, &QProcess::finished, this, [ffmpeg, made, partial](int code, QProcess::ExitStatus status) {
        ffmpeg->deleteLater();
        // The rename is tried only after a clean exit with code 0, and its own failure counts as a
        // failed clip.
        made->made = status == QProcess::NormalExit && code == 0 && QFile::rename(partial, made->path);
        if (!made->made) {
            QFile::remove(partial);
            std::fprintf(stderr, "telvora-demo: ffmpeg could not make %s\n", qPrintable(QFileInfo(made->path).fileName()));
        }
        // Released last, because waiting answers read the flag and the path as soon as the gate
        // opens, and released on failure too, so that they end instead of waiting for ever.
        made->ready.release();
    });
    // QProcess does not emit finished() when the program cannot be started, so the gate is
    // released here in that case. Other errors, such as a crash, are left to the finished handler,
    // which avoids a double release.
    connect(ffmpeg, &QProcess::errorOccurred, this, [ffmpeg, made](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        ffmpeg->deleteLater();
        std::fprintf(stderr, "telvora-demo: ffmpeg is not installed; no media can be served\n");
        made->ready.release();
    });
    QFile::remove(partial);
    // "-nostdin" keeps ffmpeg from reading the terminal; the output path has to be the last
    // argument.
    ffmpeg->start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y", "-nostdin"} + ffmpegArgs + QStringList{partial});
    return made;
}

void DemoMedia::prepareFilm()
{
    const QString subtitles = QDir(m_folder).filePath(QStringLiteral("film-%1s.srt").arg(kFilmSeconds));
    if (!QFileInfo::exists(subtitles)) {
        // Closed at the end of this block, so the cues are on disk before ffmpeg opens them as an
        // input.
        QFile file(subtitles);
        if (file.open(QIODevice::WriteOnly))
            file.write(subtitleCues());
    }
    clip(QStringLiteral("film-%1s.mp4").arg(kFilmSeconds), filmArgs(subtitles));
}

test::HttpAnswer DemoMedia::liveAnswer(int channelNumber)
{
    const std::shared_ptr<Clip> made = clip(QStringLiteral("live-%1.ts").arg(channelNumber), liveArgs(channelNumber));
    // The clip is read when the answer starts (after the gate), once per connection.
    auto stream = std::make_shared<std::optional<LoopedTransportStream>>();
    // Returning nothing ends the answer, which is what happens when the clip could not be made or
    // read.
    auto producer = [made, stream](qint64 index) -> std::optional<QByteArray> {
        if (!*stream) {
            QFile file(made->path);
            if (!made->made || !file.open(QIODevice::ReadOnly))
                return std::nullopt;
            stream->emplace(file.readAll());
        }
        const LoopedTransportStream &looped = **stream;
        if (looped.isEmpty())
            return std::nullopt;
        // Sizes are rounded down to whole packets, at least one, so no piece cuts a packet. With
        // 188-byte packets, a clip of 599,908 bytes gives 59,990 a second, pieces of 31 packets
        // (5,828 bytes) and a head start of 638 packets (119,944 bytes).
        const qint64 perSecond = looped.clipSize() / kLiveSeconds;
        const qint64 perPiece = std::max<qint64>(1, perSecond * kPaceMs / 1000 / kTsPacket) * kTsPacket;
        const qint64 headStart = std::max<qint64>(1, perSecond * kHeadStartSeconds / kTsPacket) * kTsPacket;
        // Piece 0 is the head start, then one pace's worth each time.
        return index == 0 ? looped.read(0, headStart) : looped.read(headStart + (index - 1) * perPiece, perPiece);
    };
    test::HttpAnswer answer = test::HttpAnswer::produced(producer, "video/mp2t").untilClose();
    answer.delayChunks(kPaceMs);
    answer.heldBy(made->ready);
    return answer;
}

test::HttpAnswer DemoMedia::filmAnswer(const test::HttpRequestRecord &request)
{
    // Needed first: it puts the entry in the map, so the lookup below cannot give a null pointer.
    prepareFilm();
    const std::shared_ptr<Clip> made = m_clips.value(QStringLiteral("film-%1s.mp4").arg(kFilmSeconds));
    if (!made->ready.isReleased()) {
        // Still being made: this answer waits for it and is sent whole.
        auto producer = [made](qint64 index) -> std::optional<QByteArray> {
            QFile file(made->path);
            // The whole file is piece 0; a second call ends the answer. A Range header is not
            // looked at on this path.
            if (index > 0 || !made->made || !file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return file.readAll();
        };
        test::HttpAnswer answer = test::HttpAnswer::produced(producer, "video/mp4");
        answer.heldBy(made->ready);
        return answer;
    }
    // Read by the first request after the clip is ready and kept in memory for later ones. Still
    // empty after this means the clip failed or could not be read, hence the 503.
    if (made->bytes.isEmpty()) {
        QFile file(made->path);
        if (made->made && file.open(QIODevice::ReadOnly))
            made->bytes = file.readAll();
    }
    if (made->bytes.isEmpty())
        return test::HttpAnswer::status(503);
    const qint64 size = made->bytes.size();
    // One range only: a list such as "bytes=0-1,5-6" does not match, and like a missing header or
    // a bare "bytes=-" it gets the whole file.
    static const QRegularExpression range(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch match = range.match(QString::fromLatin1(request.header("Range")));
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return test::HttpAnswer::bytes(made->bytes, "video/mp4").withHeader("Accept-Ranges", "bytes");
    // Both ends are inclusive. For a size of 1000, "bytes=200-" gives 200 to 999, "bytes=-100"
    // gives 900 to 999, and "bytes=0-4999" is cut to 0 to 999.
    qint64 first = 0, last = size - 1;
    if (match.captured(1).isEmpty()) { // the last n bytes
        first = std::max<qint64>(0, size - match.captured(2).toLongLong());
    } else {
        first = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty())
            last = std::min(last, match.captured(2).toLongLong());
    }
    // For a size of 1000, "bytes=1000-" and "bytes=-0" both end here, as does a range whose end
    // lies before its start.
    if (first >= size || first > last)
        return test::HttpAnswer::status(416).withHeader("Content-Range", "bytes */" + QByteArray::number(size));
    return test::HttpAnswer::bytes(made->bytes.mid(first, last - first + 1), "video/mp4")
        .withStatus(206)
        .withHeader("Accept-Ranges", "bytes")
        .withHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
                                         QByteArray::number(size));
}

} // namespace telvora::demo

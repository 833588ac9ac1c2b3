// The stand-in's endless live stream: a clip played three times reads as one stream whose
// timestamps keep rising and whose continuity counters never jump.

#include "player/media_fixtures.h"
#include "telvora-demo/looped_transport_stream.h"

#include <QFile>
#include <QHash>
#include <QProcess>

#include <gtest/gtest.h>

using namespace telvora::demo;
using namespace telvora::test;

namespace {

struct Packet {
    int stream = 0;
    qint64 pts = 0;
};

// Every packet's stream and PTS (90 kHz), as ffprobe reads the file.
std::vector<Packet> probePackets(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "packet=stream_index,pts", "-of", "csv=p=0", path});
    ffprobe.waitForFinished(60'000);
    std::vector<Packet> packets;
    for (const QByteArray &line : ffprobe.readAllStandardOutput().split('\n')) {
        // "stream,pts" with, on some packets, a trailing field of side data.
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() >= 2 && !fields[0].isEmpty() && !fields[1].isEmpty())
            packets.push_back({fields[0].toInt(), fields[1].toLongLong()});
    }
    return packets;
}

} // namespace

TEST(LoopedTransportStream, ThreePassesReadAsOneStreamWithRisingTimestamps)
{
    MediaFixtures fixtures;
    // Two seconds of picture; the sound stops a little earlier, as in the stand-in's clips.
    const QByteArray clip = fixtures.make(
        QStringLiteral("clip.ts"),
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f", "lavfi", "-i", "sine=duration=1.9",
         "-c:v", "libx264", "-preset", "ultrafast", "-g", "5", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mpegts"});
    ASSERT_FALSE(clip.isEmpty());
    const std::vector<Packet> once = probePackets(fixtures.path(QStringLiteral("clip.ts")));
    ASSERT_FALSE(once.empty());

    const LoopedTransportStream looped(clip);
    EXPECT_EQ(looped.periodTicks(), 2 * 90'000);
    const qint64 size = clip.size() / LoopedTransportStream::kPacket * LoopedTransportStream::kPacket;
    // Read in uneven pieces, as the paced answer does.
    QByteArray stream;
    for (qint64 at = 0; at < 3 * size;) {
        const qint64 piece = std::min<qint64>(3 * size - at, 188 * (7 + at % 5));
        stream += looped.read(at, piece);
        at += piece;
    }
    ASSERT_EQ(stream.size(), 3 * size);
    EXPECT_EQ(stream.left(size), clip.left(size)) << "the first pass is the clip unchanged";

    // Continuity counters of each PID step by one from packet to packet, seams included.
    QHash<int, int> last;
    int jumps = 0;
    for (qint64 at = 0; at < stream.size(); at += LoopedTransportStream::kPacket) {
        const auto *p = reinterpret_cast<const uchar *>(stream.constData() + at);
        ASSERT_EQ(p[0], 0x47);
        if (!(p[3] & 0x10))
            continue;
        const int pid = ((p[1] & 0x1f) << 8) | p[2];
        const int counter = p[3] & 0x0f;
        if (last.contains(pid) && counter != (last[pid] + 1) % 16)
            ++jumps;
        last[pid] = counter;
    }
    EXPECT_EQ(jumps, 0);

    const QString path = fixtures.path(QStringLiteral("looped.ts"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(stream);
    file.close();
    const std::vector<Packet> packets = probePackets(path);
    ASSERT_EQ(packets.size(), 3 * once.size());
    // Pass n of a packet is the clip's packet moved on by n periods; each stream keeps rising.
    QHash<int, qint64> previous;
    for (size_t i = 0; i < packets.size(); ++i) {
        const Packet &original = once[i % once.size()];
        EXPECT_EQ(packets[i].stream, original.stream);
        // Sound frames inside one header get timestamps the reader interpolates: a tick apart.
        EXPECT_NEAR(packets[i].pts, original.pts + qint64(i / once.size()) * looped.periodTicks(), 2) << "packet " << i;
        if (previous.contains(packets[i].stream)) {
            EXPECT_GT(packets[i].pts, previous[packets[i].stream]) << "packet " << i;
        }
        previous[packets[i].stream] = packets[i].pts;
    }
}

TEST(LoopedTransportStream, AnythingButATransportStreamGivesNothing)
{
    const LoopedTransportStream looped(QByteArray(188 * 4, 'x'));
    EXPECT_TRUE(looped.isEmpty());
    EXPECT_TRUE(looped.read(0, 188).isEmpty());
}

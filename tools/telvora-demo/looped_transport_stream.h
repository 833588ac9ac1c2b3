#pragma once
// An MPEG-TS clip played again and again as one stream: each further pass has its timestamps
// (PTS, DTS, PCR) moved on by the clip's length and its continuity counters carried on, so a
// player sees one unbroken live stream instead of a jump back at every pass. The length is that
// of the picture; the clip's sound must not outlast it.

#include <QByteArray>
#include <QHash>

namespace telvora::demo {

class LoopedTransportStream {
public:
    static constexpr qint64 kPacket = 188;

    // `clip`: whole packets (a partial last packet is dropped). Anything but a transport stream
    // with timestamps gives an empty stream.
    explicit LoopedTransportStream(QByteArray clip);

    bool isEmpty() const { return m_clip.isEmpty(); }
    qint64 clipSize() const { return m_clip.size(); }
    // The step of every pass, in 90 kHz ticks.
    qint64 periodTicks() const { return m_period; }
    // `length` bytes of the endless stream from byte `from` (both multiples of a packet).
    QByteArray read(qint64 from, qint64 length) const;

private:
    QByteArray packet(qint64 index) const;

    QByteArray m_clip;
    qint64 m_period = 0;
    QHash<int, int> m_payloadPackets; // per PID, the packets that carry a continuity counter
};

} // namespace telvora::demo

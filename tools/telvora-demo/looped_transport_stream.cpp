/*
 * Builds an endless stream from one short clip without storing more than the clip. The constructor
 * scans the clip once for its length in ticks and for the payload packets of each PID. read() then
 * joins packets from packet(), which copies one out of the clip and patches its counter and
 * timestamps for the pass it falls in. The clip does not change after construction, so any
 * position can be read in any order.
 */
#include "telvora-demo/looped_transport_stream.h"

namespace telvora::demo {

namespace {

// PTS, DTS and PCR base are 33-bit counters. Sums are masked with this, so they wrap to 0 after
// 2^33 - 1 as the format expects.
constexpr qint64 kTimestampMask = (qint64(1) << 33) - 1;

int pidOf(const uchar *p)
{
    // The PID has 13 bits: the low five of byte 1, then byte 2. Bytes 0x41 0x00 give 0x100, as the
    // flag bits above are masked off.
    return ((p[1] & 0x1f) << 8) | p[2];
}

bool hasPayload(const uchar *p)
{
    return p[3] & 0x10;
}

bool hasAdaptation(const uchar *p)
{
    return p[3] & 0x20;
}

qint64 readTimestamp(const uchar *t)
{
    // The 33 bits lie in groups of 3, 15 and 15, each followed by a marker bit that the shifts
    // drop.
    return (qint64((t[0] >> 1) & 0x07) << 30) | (qint64(t[1]) << 22) | (qint64(t[2] >> 1) << 15) | (qint64(t[3]) << 7) |
           (t[4] >> 1);
}

void writeTimestamp(uchar *t, qint64 value)
{
    // The upper four bits tell a PTS from a DTS and are kept; the marker bits are set again.
    t[0] = uchar((t[0] & 0xf0) | ((value >> 29) & 0x0e) | 1);
    t[1] = uchar(value >> 22);
    t[2] = uchar(((value >> 14) & 0xfe) | 1);
    t[3] = uchar(value >> 7);
    t[4] = uchar(((value << 1) & 0xfe) | 1);
}

// The PES header's PTS of a packet that starts one, or null.
uchar *pesTimestamp(uchar *p)
{
    qint64 payload = 4;
    // The adaptation field is a length byte plus that many bytes: a length of 7 puts the payload
    // at 12.
    if (hasAdaptation(p))
        payload += 1 + p[4];
    const bool unitStart = p[1] & 0x40;
    // 19 bytes are 9 of PES header, 5 of PTS and 5 of DTS, so a caller that goes on to the DTS
    // stays inside the packet.
    if (!unitStart || !hasPayload(p) || payload + 19 > LoopedTransportStream::kPacket)
        return nullptr;
    uchar *pes = p + payload;
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || !(pes[7] & 0x80))
        return nullptr;
    return pes + 9;
}

// Moves the PCR of the adaptation field and the PTS/DTS of a PES header starting here.
void shiftTimestamps(uchar *p, qint64 shift)
{
    // A PCR needs a field of at least 7 bytes: the flags and six bytes of PCR. Only its 90 kHz
    // base is moved; the extension bits stay as they are.
    if (hasAdaptation(p) && p[4] >= 7 && (p[5] & 0x10)) {
        uchar *pcr = p + 6;
        const qint64 base = (qint64(pcr[0]) << 25) | (qint64(pcr[1]) << 17) | (qint64(pcr[2]) << 9) |
                            (qint64(pcr[3]) << 1) | (pcr[4] >> 7);
        const qint64 moved = (base + shift) & kTimestampMask;
        pcr[0] = uchar(moved >> 25);
        pcr[1] = uchar(moved >> 17);
        pcr[2] = uchar(moved >> 9);
        pcr[3] = uchar(moved >> 1);
        pcr[4] = uchar(((moved & 1) << 7) | (pcr[4] & 0x7f));
    }
    if (uchar *pts = pesTimestamp(p)) {
        writeTimestamp(pts, (readTimestamp(pts) + shift) & kTimestampMask);
        // pts[-2] is the flags byte of the PES header; both top bits set mean PTS and DTS.
        if ((pts[-2] >> 6) == 3) // a DTS follows
            writeTimestamp(pts + 5, (readTimestamp(pts + 5) + shift) & kTimestampMask);
    }
}

} // namespace

LoopedTransportStream::LoopedTransportStream(QByteArray clip) : m_clip(std::move(clip))
{
    struct Span {
        qint64 first = -1;
        qint64 last = -1;
        qint64 step = 0;
        int count = 0;
    };
    QHash<int, Span> spans;
    m_clip.truncate(m_clip.size() / kPacket * kPacket);
    for (qint64 at = 0; at < m_clip.size(); at += kPacket) {
        auto *p = reinterpret_cast<uchar *>(m_clip.data() + at);
        if (p[0] != 0x47)
            break;
        if (hasPayload(p))
            ++m_payloadPackets[pidOf(p)];
        if (const uchar *pts = pesTimestamp(p)) {
            Span &span = spans[pidOf(p)];
            const qint64 value = readTimestamp(pts);
            // The step must be taken before `last` is raised. Timestamps 0, 3600, 7200 give a step
            // of 3600 and so a period of 10800. A reordered frame with a lower value only adds to
            // the count.
            if (span.first < 0)
                span.first = value;
            else if (value > span.last)
                span.step = value - span.last;
            span.last = std::max(span.last, value);
            ++span.count;
        }
    }
    // The picture has one frame per header (sound packs several in one): its first timestamp to
    // its last plus one frame is the clip's length. The sound must end within it.
    const Span *frames = nullptr;
    for (const Span &span : std::as_const(spans)) {
        if (!frames || span.count > frames->count)
            frames = &span;
    }
    if (frames)
        m_period = frames->last - frames->first + frames->step;
    // A single timestamp leaves a period of 0 and ends here too. Everything is cleared together,
    // so that isEmpty() alone tells whether the stream can be used.
    if (m_period <= 0 || m_clip.isEmpty() || m_clip.front() != char(0x47)) {
        m_clip.clear();
        m_payloadPackets.clear();
        m_period = 0;
    }
}

QByteArray LoopedTransportStream::packet(qint64 index) const
{
    const qint64 packets = m_clip.size() / kPacket;
    // With a clip of 100 packets, index 250 is packet 50 of pass 2. The clip must not be empty, or
    // this divides by zero; read() checks that.
    const qint64 pass = index / packets;
    QByteArray out = m_clip.mid(index % packets * kPacket, kPacket);
    if (pass == 0)
        return out;
    auto *p = reinterpret_cast<uchar *>(out.data());
    if (hasPayload(p)) {
        const int counter = p[3] & 0x0f;
        // The counter has four bits and advances once per payload packet of its PID. With 20 such
        // packets in the clip, a counter of 3 becomes 23 & 15 = 7 in pass 1.
        p[3] = uchar((p[3] & 0xf0) | ((counter + pass * m_payloadPackets.value(pidOf(p))) & 0x0f));
    }
    // The shift is worked out from the unchanged clip, not from the pass before, so nothing adds
    // up from call to call.
    shiftTimestamps(p, pass * m_period);
    return out;
}

QByteArray LoopedTransportStream::read(qint64 from, qint64 length) const
{
    QByteArray out;
    if (m_clip.isEmpty())
        return out;
    out.reserve(length);
    for (qint64 index = from / kPacket; out.size() < length; ++index)
        out += packet(index);
    return out;
}

} // namespace telvora::demo

/*
 * Builds endless, slow and compressed answers from HttpAnswer's own building blocks, and reads the
 * process's memory peak, by which a test can judge how much a reader held. The answers only
 * describe what to send; the server's connection produces, cuts and times the pieces later.
 */
#include "support/hostile_answers.h"

#include <QFile>

#include <zlib.h>

namespace telvora::test {

HttpAnswer endlessAnswer(const QByteArray &head, const QByteArray &pattern, const QByteArray &contentType)
{
    // Pieces of about 64 KiB: the pattern repeated, the head first.
    QByteArray block;
    // The pattern must not be empty, or this loop never ends. Only whole patterns are added, so
    // blocks join without a break: 100 bytes become 656 copies, 65600 bytes.
    while (block.size() < 64 * 1024)
        block += pattern;
    return HttpAnswer::produced(
        [head, block](qint64 index) { return std::optional<QByteArray>(index == 0 ? head + block : block); },
        contentType);
}

HttpAnswer trickleAnswer(const QByteArray &body, qint64 bytes, int everyMs, const QByteArray &contentType)
{
    HttpAnswer answer = HttpAnswer::bytes(body, contentType);
    answer.inPieces({bytes}).delayChunks(everyMs);
    return answer;
}

QByteArray compressed(const QByteArray &body, bool gzip)
{
    z_stream stream{};
    // Adding 16 to the window bits asks zlib for the gzip wrapper; 15 alone gives the zlib one.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(body.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    stream.avail_in = uInt(body.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    // One call can finish the stream because the buffer has room for deflateBound's worst case.
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

HttpAnswer encodedAnswer(const QByteArray &body, bool gzip, const QByteArray &contentType)
{
    HttpAnswer answer = HttpAnswer::bytes(compressed(body, gzip), contentType);
    // A first chunk of 7 bytes splits the 10-byte gzip header, so a decoder must keep its state
    // between reads.
    answer.withHeader("Content-Encoding", gzip ? "gzip" : "deflate").chunked({7, 300});
    return answer;
}

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For "VmHWM:   5120 kB" the 6-character label is cut off and the first word left, 5120,
        // is the result.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace telvora::test

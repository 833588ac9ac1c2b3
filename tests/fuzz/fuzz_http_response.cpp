// The HTTP answer reader as the streamed transport drives it (and the content decoding behind
// it): whole and cut in two, the same status, headers and body, or the same failure.

#include "fuzz_support.h"
#include "base/http_client.h"
#include "base/http_content_decoder.h"
#include "base/http_response_parser.h"

#include <optional>

using namespace telvora;

namespace {

QString read(const QByteArrayList &pieces)
{
    HttpResponseParser parser;
    std::optional<HttpContentDecoder> decoder;
    QByteArray body;
    QString out;
    const HttpResponseParser::BodySink sink = [&](const QByteArray &piece) {
        if (!decoder)
            decoder.emplace(HttpContentDecoder::codingOf(parser.header("Content-Encoding")));
        decoder->feed(piece, [&](const QByteArray &p) {
            // An inflating body is bounded by its consumer; this one stops early.
            if (body.size() < (1 << 20))
                body += p;
        });
    };
    try {
        for (const QByteArray &piece : pieces) {
            qsizetype at = 0;
            while (at < piece.size() && !parser.done())
                at = parser.feed(piece, at, sink);
        }
        if (!parser.done())
            parser.finishAtClose();
        if (decoder)
            decoder->finish();
        out = QString::number(parser.status());
        for (const auto &[name, value] : parser.headers())
            out += u'|' + QString::fromLatin1(name) + u':' + QString::fromLatin1(value);
    } catch (const HttpError &e) {
        // What reached the consumer before a failure depends on the cut; the failure does not.
        return QStringLiteral("failed: ") + e.message();
    }
    return out + u'|' + QString::fromLatin1(body.toHex());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype at = fuzz::splitPoint(data, size);
    fuzz::expectSame(read({input}), read({input.first(at), input.sliced(at)}), at);
    return 0;
}

#include "base/http_content_decoder.h"

#include "base/http_client.h"

#include <zlib.h>

namespace telvora {

namespace {

[[noreturn]] void unreadable()
{
    throw HttpConnectionError(QStringLiteral("The answer could not be read."));
}

} // namespace

struct HttpContentDecoder::State {
    Coding coding = Coding::identity;
    z_stream stream{};
    bool ready = false;
    bool ended = false;
    bool started = false; // some output came, so a raw-deflate retry is no longer possible
    QByteArray firstBytes; // kept until the first output, for that retry

    void init(int windowBits)
    {
        if (ready)
            inflateEnd(&stream);
        stream = z_stream{};
        if (inflateInit2(&stream, windowBits) != Z_OK)
            unreadable();
        ready = true;
    }
    ~State()
    {
        if (ready)
            inflateEnd(&stream);
    }
};

HttpContentDecoder::Coding HttpContentDecoder::codingOf(const QByteArray &contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    if (coding.isEmpty() || coding == "identity" || coding == "none")
        return Coding::identity;
    if (coding == "gzip" || coding == "x-gzip")
        return Coding::gzip;
    if (coding == "deflate")
        return Coding::deflate;
    unreadable();
}

HttpContentDecoder::HttpContentDecoder(Coding coding) : d(std::make_unique<State>())
{
    d->coding = coding;
    // 32: a gzip or a zlib header, told apart by the data.
    if (coding != Coding::identity)
        d->init(15 + 32);
}

HttpContentDecoder::~HttpContentDecoder() = default;

void HttpContentDecoder::feed(QByteArrayView data, const Sink &sink)
{
    if (d->coding == Coding::identity) {
        if (!data.isEmpty())
            sink(data.toByteArray());
        return;
    }
    if (data.isEmpty())
        return;
    if (d->ended)
        return; // bytes after the end of the coded stream are not body
    if (!d->started && d->coding == Coding::deflate)
        d->firstBytes.append(data);
    QByteArray out(kPieceBytes, Qt::Uninitialized);
    d->stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    d->stream.avail_in = uInt(data.size());
    while (d->stream.avail_in > 0 && !d->ended) {
        d->stream.next_out = reinterpret_cast<Bytef *>(out.data());
        d->stream.avail_out = uInt(out.size());
        const int rc = inflate(&d->stream, Z_NO_FLUSH);
        if (rc == Z_DATA_ERROR && d->coding == Coding::deflate && !d->started) {
            // Some servers send "deflate" without the zlib header: try it raw, once.
            const QByteArray again = std::exchange(d->firstBytes, {});
            d->init(-15);
            d->started = true;
            d->coding = Coding::gzip; // no further retry
            feed(again, sink);
            return;
        }
        // What came before a fault goes out first, wherever the input was cut.
        const qsizetype produced = out.size() - qsizetype(d->stream.avail_out);
        if (produced > 0) {
            d->started = true;
            d->firstBytes.clear();
            sink(out.first(produced));
        }
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            unreadable();
        if (rc == Z_STREAM_END)
            d->ended = true;
        else if (rc == Z_BUF_ERROR && produced == 0)
            break;
    }
}

void HttpContentDecoder::finish() const
{
    if (d->coding != Coding::identity && !d->ended)
        throw HttpConnectionError(QStringLiteral("The server closed the connection."));
}

} // namespace telvora

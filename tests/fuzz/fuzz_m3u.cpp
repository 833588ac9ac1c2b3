// The M3U byte parser: whole and cut in two, the same channels or the same failure.

#include "fuzz_support.h"
#include "sources/m3u.h"

#include "base/errors.h"

using namespace telvora;

namespace {

// Each channel becomes one line as the parser hands it over, with "-" for a logo or category it
// does not have.
QString read(const QByteArrayList &pieces)
{
    QString out;
    try {
        M3uByteParser parser(
            QStringLiteral("Unnamed"),
            [&](const ChannelPtr &c) {
                out += c->name() + u'|' + c->url() + u'|' + c->logo().value_or(QStringLiteral("-")) + u'|' +
                       c->category().value_or(QStringLiteral("-")) + u'\n';
            },
            4096);
        for (const QByteArray &piece : pieces)
            parser.feed(piece);
        parser.finish();
        // The kind is asked after finish(), when no more input can come. The playlist mark is
        // asked first, so it wins if both questions would answer yes.
        out += parser.sawPlaylistMark() ? QStringLiteral("playlist")
               : parser.isAddressList() ? QStringLiteral("address list")
                                        : QStringLiteral("not a playlist");
    } catch (const AppError &e) {
        // The channels read before the failure stay in the text, so the cut must not change them
        // either.
        out += QStringLiteral("failed: ") + e.message();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype at = fuzz::splitPoint(data, size);
    fuzz::expectSame(read({input}), read({input.first(at), input.sliced(at)}), at);
    return 0;
}

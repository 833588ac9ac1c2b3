// The streamed catalogue's element reader and the item readers over what it gives: whole and
// cut in two, the same items, the same skipped count, or the same failure.

#include "fuzz_support.h"
#include "sources/json_array_scanner.h"
#include "sources/xtream_readers.h"

#include "base/errors.h"

using namespace telvora;

namespace {

// Flattens one reading into text so that two readings compare as strings. Each element goes
// through the live, film and series readers in turn, so a single object can add up to three lines.
QString read(const QByteArrayList &pieces)
{
    QString out;
    const XtreamCategoryMap categories{{QStringLiteral("1"), QStringLiteral("News")}};
    const XtreamCredentials login{QStringLiteral("http://h"), QStringLiteral("u"), QStringLiteral("p")};
    JsonElementStream stream(
        [&](const QJsonObject &element) {
            if (ChannelPtr c = liveChannelFromXtream(element, categories, QStringLiteral("http://h"), login,
                                                     QStringLiteral("Unnamed")))
                out += c->name() + u'|' + c->url() + u'|' + c->category().value_or(QStringLiteral("-")) + u'\n';
            if (FilmPtr f = filmFromXtream(element, categories, QStringLiteral("Unnamed")))
                out += f->id() + u'|' + f->name() + u'|' + QString::number(f->rating().value_or(-1)) + u'\n';
            if (SeriesPtr s = seriesFromXtream(element, categories, QStringLiteral("Unnamed")))
                out += s->id() + u'|' + s->name() + u'\n';
        },
        1000, 4096);
    // Lines already written stay in the text when a piece fails, so both readings must have
    // delivered the same items before the failure.
    try {
        for (const QByteArray &piece : pieces)
            stream.feed(piece);
        stream.finish();
    } catch (const AppError &e) {
        out += QStringLiteral("failed: ") + e.message();
    }
    // The skipped count is added after a failure too, and so must agree there as well.
    return out + QStringLiteral(" skipped %1").arg(stream.skipped());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype at = fuzz::splitPoint(data, size);
    // The cut lies between 0 and size, so one piece may be empty. For 9 bytes ending in 1,
    // 2654435761 % 10 is 1, giving pieces of 1 and 8 bytes.
    fuzz::expectSame(read({input}), read({input.first(at), input.sliced(at)}), at);
    return 0;
}

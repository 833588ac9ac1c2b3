// The guide's byte parser and the XMLTV reader behind it: whole and cut in two, the same
// programmes or the same failure.

#include "fuzz_support.h"
#include "sources/guide_import.h"

#include "base/errors.h"

using namespace telvora;

namespace {

// 2024-03-10T12:00:00Z and the twelve hours after it.
constexpr qint64 kStart = 1'710'072'000'000'000;
constexpr qint64 kEnd = kStart + qint64(720) * 60'000'000;

QString read(const QByteArrayList &pieces)
{
    QString out;
    try {
        GuideByteParser parser(kStart, kEnd, QStringLiteral("bad text"), QStringLiteral("no guide"));
        parser.parser().setHeldLimit(4 << 20);
        for (const QByteArray &piece : pieces)
            parser.feed(piece);
        const HeldGuide guide = parser.finish();
        for (const auto &[channel, programmes] : guide.channels) {
            for (const HeldProgramme &p : programmes)
                out += channel + u'|' + guide.titles[p.title] + u'|' + QString::number(p.start) + u'|' +
                       QString::number(p.stop) + u'\n';
        }
    } catch (const AppError &e) {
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

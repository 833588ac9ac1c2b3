// The account client's ordered JSON: a text it accepts is written back as JSON that it reads
// again to the same value. It reads whole answers only, so there is no cut to compare.

#include "account/ordered_json.h"
#include "fuzz_support.h"

using namespace telvora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<OrderedJson> parsed = parseOrderedJson(input);
    if (!parsed)
        return 0;
    const QByteArray written = parsed->toJsonText();
    const std::optional<OrderedJson> again = parseOrderedJson(written);
    if (!again) {
        std::fprintf(stderr, "its own text is refused: %s\n", written.constData());
        std::abort();
    }
    fuzz::expectSame(QString::fromUtf8(written), QString::fromUtf8(again->toJsonText()), -1);
    return 0;
}

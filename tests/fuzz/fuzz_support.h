#pragma once
// What the harnesses share: the split point an input chooses for itself, and a hard stop when
// the two readings differ.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace telvora::fuzz {

// Where to cut the input in two: taken from its last byte, so the fuzzer explores cuts too.
inline qsizetype splitPoint(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    return qsizetype((data[size - 1] * 2654435761u) % (size + 1));
}

inline void expectSame(const QString &whole, const QString &split, qsizetype at)
{
    if (whole == split)
        return;
    std::fprintf(stderr, "cut at %lld reads differently:\nwhole: %s\nsplit: %s\n", static_cast<long long>(at),
                 whole.toUtf8().constData(), split.toUtf8().constData());
    std::abort();
}

} // namespace telvora::fuzz

// The value codec of the channels and the method envelopes built on it.

#include "player/bridge/channels.h"
#include "player/bridge/value_codec.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

namespace telvora::test {
namespace {

// The list holds ints so that values above 127 can be written plainly; char(v) keeps the low eight
// bits, so 0xfe becomes one byte.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b)
        out.append(char(v));
    return out;
}

TEST(ChannelCodec, EveryValueKindRoundTrips)
{
    // Puts a null inside a list inside a map, so that an empty entry must keep its place among the
    // others.
    const QVariantMap nested{{QStringLiteral("inner"), QVariantList{qint64(1), QVariant(), QStringLiteral("x")}},
                             {QString(), true}};
    const QVariant values[] = {
        QVariant(),
        true,
        false,
        qint64(0),
        std::numeric_limits<qint64>::min(),
        std::numeric_limits<qint64>::max(),
        0.35,
        -1e300,
        QStringLiteral(""),
        QStringLiteral("« Télé » …"),
        QVariantList{},
        QVariantList{qint64(1), 2.5, QStringLiteral("a"), QVariantList{false}},
        QVariantMap{},
        nested,
    };
    for (const QVariant &v : values) {
        SCOPED_TRACE(v.toString().toStdString());
        const auto encoded = encodeChannelValue(v);
        ASSERT_TRUE(encoded);
        const auto decoded = decodeChannelValue(*encoded);
        ASSERT_TRUE(decoded);
        // Equality alone is too weak: QVariant compares numbers across types, so a qint64 that
        // came back as a double of the same value would still pass.
        EXPECT_EQ(decoded->typeId(), v.typeId());
        EXPECT_EQ(*decoded, v);
    }
}

TEST(ChannelCodec, HandWrittenBytes)
{
    struct Row {
        QVariant value;
        QByteArray bytes;
    };
    // Each row is a tag byte, followed where needed by a payload with its low byte first. Text,
    // lists and maps carry a four-byte count: "é" is one character but counts 2, its UTF-8 bytes,
    // while a list counts entries and a map counts pairs, each key being a full text value with
    // its own tag.
    const Row rows[] = {
        {QVariant(), bytes({0})},
        {true, bytes({1})},
        {false, bytes({2})},
        {qint64(1), bytes({3, 1, 0, 0, 0, 0, 0, 0, 0})},
        {qint64(-2), bytes({3, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
        {1.0, bytes({4, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        {QStringLiteral("é"), bytes({5, 2, 0, 0, 0, 0xc3, 0xa9})},
        {QVariantList{qint64(1), QStringLiteral("a")},
         bytes({6, 2, 0, 0, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 5, 1, 0, 0, 0, 'a'})},
        {QVariantMap{{QStringLiteral("k"), QVariant()}}, bytes({7, 1, 0, 0, 0, 5, 1, 0, 0, 0, 'k', 0})},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.bytes.toHex().toStdString());
        EXPECT_EQ(encodeChannelValue(r.value), r.bytes);
        EXPECT_EQ(decodeChannelValue(r.bytes), r.value);
    }
    // A plain int travels as a 64-bit integer.
    EXPECT_EQ(encodeChannelValue(QVariant(int(1))), bytes({3, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ChannelCodec, RefusesWhatLiesOutsideTheModel)
{
    const QByteArray broken[] = {
        QByteArray(),
        bytes({9}),                              // unknown tag
        bytes({3, 1, 0, 0}),                     // short integer
        bytes({5, 5, 0, 0, 0, 'a'}),             // text longer than the rest
        bytes({6, 0xff, 0xff, 0xff, 0x7f}),      // a count far beyond the bytes
        bytes({7, 1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0}), // a key that is no text
        bytes({0, 0}),                           // trailing bytes
    };
    for (const QByteArray &b : broken)
        EXPECT_FALSE(decodeChannelValue(b)) << b.toHex().toStdString();
    // A date has no tag in the model. The second check shows that a value refused inside a map
    // makes the whole map fail instead of being dropped.
    EXPECT_FALSE(encodeChannelValue(QDateTime::currentDateTimeUtc()));
    EXPECT_FALSE(encodeChannelValue(QVariantMap{{QStringLiteral("when"), QDateTime::currentDateTimeUtc()}}));
    // Nesting deeper than the codec follows is refused, not recursed into.
    QByteArray deep;
    // Builds 10'000 lists of one entry, each holding the next, with a null in the last. The counts
    // all agree with the bytes, 50'001 in total, so depth is the one reason left to refuse them.
    for (int i = 0; i < 10'000; ++i)
        deep.append(bytes({6, 1, 0, 0, 0}));
    deep.append(char(0));
    EXPECT_FALSE(decodeChannelValue(deep));
}

TEST(ChannelCodec, CallsAndEnvelopes)
{
    const QVariantMap args{{QStringLiteral("id"), qint64(3)}};
    const auto call = method_codec::decodeCall(method_codec::encodeCall(QStringLiteral("dispose"), args));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->first, QStringLiteral("dispose"));
    EXPECT_EQ(call->second, QVariant(args));

    const auto ok = method_codec::decodeEnvelope(method_codec::encodeSuccess(qint64(12)));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->ok());
    EXPECT_EQ(ok->value, QVariant(qint64(12)));

    const PlatformError error{QStringLiteral("E"), QStringLiteral("broken"), QVariantList{qint64(1)}};
    const auto failed = method_codec::decodeEnvelope(method_codec::encodeError(error));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, MethodResult::Kind::error);
    EXPECT_EQ(failed->error, error);

    EXPECT_FALSE(method_codec::decodeEnvelope(bytes({2, 0})));
    // Two well-formed values, the integer 1 and a null, still make no call, because the method
    // name must be text.
    EXPECT_FALSE(method_codec::decodeCall(bytes({3, 1, 0, 0, 0, 0, 0, 0, 0, 0})));
}

} // namespace
} // namespace telvora::test

/*
 * Turns a QVariant into tagged bytes and back through two recursive walks, encode and decode, that
 * mirror each other: a change to the layout in one needs the same change in the other. Encoding
 * appends to a growing buffer; decoding moves one shared cursor, `pos`, through the input, so a
 * nested value starts where the one before it ended. The public functions start both walks at
 * depth 0 and settle what the caller sees of a failure. Some types widen on the way: integers
 * return as 64-bit, floats as double and string lists as variant lists.
 */
#include "player/bridge/value_codec.h"

#include <QtEndian>

#include <cstring>

namespace telvora {
namespace {

// Deeper input than this is refused rather than recursed into.
constexpr int kMaxDepth = 64;

template <typename T>
void appendLittle(QByteArray &out, T v)
{
    char bytes[sizeof(T)];
    qToLittleEndian(v, bytes);
    out.append(bytes, sizeof(T));
}

void appendCount(QByteArray &out, qsizetype n) { appendLittle<quint32>(out, quint32(n)); }

// The count is of UTF-8 bytes, not characters, so it is taken after the conversion: "é" gives tag
// 5, count 2, then two bytes.
void appendText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    out.append(channel_tag::text);
    appendCount(out, utf8.size());
    out.append(utf8);
}

bool encode(const QVariant &value, QByteArray &out, int depth)
{
    // The outermost value has depth 0, so a value at depth 64 still passes. decode applies the
    // same limit, so it accepts any nesting written here.
    if (depth > kMaxDepth)
        return false;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out.append(channel_tag::null);
        return true;
    case QMetaType::Bool:
        out.append(value.toBool() ? channel_tag::trueValue : channel_tag::falseValue);
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        out.append(channel_tag::int64);
        appendLittle<qint64>(out, value.toLongLong());
        return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong u = value.toULongLong();
        // The only integer tag is signed: 2^63 would come back negative, so it is refused instead.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return false;
        out.append(channel_tag::int64);
        appendLittle<qint64>(out, qint64(u));
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        quint64 bits;
        // Copying the bit pattern lets the integer writer fix the byte order and keeps values such
        // as -0.0 and infinity exact.
        std::memcpy(&bits, &d, sizeof bits);
        out.append(channel_tag::float64);
        appendLittle<quint64>(out, bits);
        return true;
    }
    case QMetaType::QString:
        appendText(out, value.toString());
        return true;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out.append(channel_tag::list);
        appendCount(out, list.size());
        // A failing element leaves the tag, the count and the earlier elements in `out`;
        // encodeChannelValue discards that partial buffer.
        for (const QVariant &v : list)
            if (!encode(v, out, depth + 1))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        out.append(channel_tag::map);
        appendCount(out, map.size());
        // QVariantMap iterates in key order, so the order of insertion does not show in the bytes.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            appendText(out, it.key());
            if (!encode(it.value(), out, depth + 1))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

template <typename T>
std::optional<T> readLittle(const QByteArray &bytes, qsizetype &pos)
{
    // Compares with what is left before touching the data; on failure `pos` stays where it was.
    if (bytes.size() - pos < qsizetype(sizeof(T)))
        return std::nullopt;
    const T v = qFromLittleEndian<T>(bytes.constData() + pos);
    pos += sizeof(T);
    return v;
}

std::optional<QString> readTextPayload(const QByteArray &bytes, qsizetype &pos)
{
    const auto n = readLittle<quint32>(bytes, pos);
    if (!n || bytes.size() - pos < qsizetype(*n))
        return std::nullopt;
    QString text = QString::fromUtf8(bytes.constData() + pos, qsizetype(*n));
    pos += qsizetype(*n);
    return text;
}

std::optional<QVariant> decode(const QByteArray &bytes, qsizetype &pos, int depth)
{
    if (depth > kMaxDepth || pos >= bytes.size())
        return std::nullopt;
    const char tag = bytes[pos++];
    switch (tag) {
    case channel_tag::null:
        // A decoded null is a filled optional holding an invalid QVariant; nullopt is kept for
        // failure.
        return QVariant();
    case channel_tag::trueValue:
        return QVariant(true);
    case channel_tag::falseValue:
        return QVariant(false);
    case channel_tag::int64: {
        const auto v = readLittle<qint64>(bytes, pos);
        return v ? std::optional<QVariant>(QVariant(*v)) : std::nullopt;
    }
    case channel_tag::float64: {
        const auto bits = readLittle<quint64>(bytes, pos);
        if (!bits)
            return std::nullopt;
        double d;
        std::memcpy(&d, &*bits, sizeof d);
        return QVariant(d);
    }
    case channel_tag::text: {
        const auto text = readTextPayload(bytes, pos);
        return text ? std::optional<QVariant>(QVariant(*text)) : std::nullopt;
    }
    case channel_tag::list: {
        const auto n = readLittle<quint32>(bytes, pos);
        // Every element takes at least one byte, so a count beyond the rest is a lie.
        if (!n || qsizetype(*n) > bytes.size() - pos)
            return std::nullopt;
        QVariantList list;
        // The check above bounds this reservation by the number of bytes left, whatever count the
        // input claims.
        list.reserve(qsizetype(*n));
        for (quint32 i = 0; i < *n; ++i) {
            auto v = decode(bytes, pos, depth + 1);
            if (!v)
                return std::nullopt;
            list.append(std::move(*v));
        }
        return QVariant(list);
    }
    case channel_tag::map: {
        const auto n = readLittle<quint32>(bytes, pos);
        // A looser bound than the real one: an entry takes at least six bytes (text tag, four-byte
        // count, one-byte value). The reads in the loop catch the counts that slip through.
        if (!n || qsizetype(*n) > bytes.size() - pos)
            return std::nullopt;
        QVariantMap map;
        for (quint32 i = 0; i < *n; ++i) {
            if (pos >= bytes.size() || bytes[pos] != channel_tag::text)
                return std::nullopt;
            // readTextPayload starts at the byte count, so the key's tag is stepped over here.
            ++pos;
            auto key = readTextPayload(bytes, pos);
            if (!key)
                return std::nullopt;
            auto v = decode(bytes, pos, depth + 1);
            if (!v)
                return std::nullopt;
            // A repeated key replaces the earlier value, so the map can end up smaller than its
            // count.
            map.insert(*key, std::move(*v));
        }
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

bool encodeChannelValue(const QVariant &value, QByteArray &out)
{
    // Encoding into a separate buffer is what keeps the caller's `out` unchanged when a nested
    // value fails halfway.
    QByteArray bytes;
    if (!encode(value, bytes, 0))
        return false;
    out.append(bytes);
    return true;
}

std::optional<QByteArray> encodeChannelValue(const QVariant &value)
{
    QByteArray out;
    if (!encodeChannelValue(value, out))
        return std::nullopt;
    return out;
}

// On failure `pos` may already stand inside the bad value; a caller that wants to retry must keep
// its own copy of the start.
std::optional<QVariant> decodeChannelValue(const QByteArray &bytes, qsizetype &pos)
{
    return decode(bytes, pos, 0);
}

std::optional<QVariant> decodeChannelValue(const QByteArray &bytes)
{
    qsizetype pos = 0;
    auto v = decode(bytes, pos, 0);
    // Leftover bytes count as failure: a single 0 byte decodes to null, but two of them leave
    // `pos` at 1 of 2 and give nullopt.
    if (!v || pos != bytes.size())
        return std::nullopt;
    return v;
}

} // namespace telvora

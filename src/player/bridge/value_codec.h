#pragma once
// The values that cross a channel (null, bool, 64-bit integer, double, text, list, map with
// text keys) and their byte form: a type tag, then the payload in little-endian order.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace telvora {

namespace channel_tag {
inline constexpr char null = 0;
inline constexpr char trueValue = 1;
inline constexpr char falseValue = 2;
inline constexpr char int64 = 3;
inline constexpr char float64 = 4;
inline constexpr char text = 5; // u32 byte count, UTF-8
inline constexpr char list = 6; // u32 count, values
inline constexpr char map = 7; // u32 count, (text key, value) pairs
} // namespace channel_tag

// Appends `value`; false (and `out` unchanged) when it holds something outside the model.
bool encodeChannelValue(const QVariant &value, QByteArray &out);
std::optional<QByteArray> encodeChannelValue(const QVariant &value);

// Reads one value at `pos` and moves past it; nullopt on bad or truncated input.
std::optional<QVariant> decodeChannelValue(const QByteArray &bytes, qsizetype &pos);
// The whole buffer must be exactly one value.
std::optional<QVariant> decodeChannelValue(const QByteArray &bytes);

} // namespace telvora

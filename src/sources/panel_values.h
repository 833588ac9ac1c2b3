#pragma once
// How panel answers are read: every value may come in the wrong JSON kind (numbers as texts,
// texts as numbers, null for absent), so readers go through these rules and never fail on a
// value's kind. An absent key is QJsonValue::Undefined.

#include <QJsonValue>
#include <QString>

#include <optional>

namespace telvora {

// The widest epoch-seconds value that is still a time.
inline constexpr qint64 kMaxEpochSeconds = 8'640'000'000'000;

// The text form of a value: texts as they are, integers in decimal, decimals with at least
// one fractional digit ("5.0"), true/false, "null" for null and absent values, lists and
// objects as compact JSON.
QString jsonTextForm(const QJsonValue &value);

// A text whose trimmed form is not empty gives that trimmed text; anything else (numbers
// included) gives none.
std::optional<QString> nonEmptyTrimmedOrNull(const QJsonValue &value);
// Absent gives none; else the trimmed text form, none when empty or "null".
std::optional<QString> textOrNull(const QJsonValue &value);
// Absent gives none; else the text form parsed as a decimal number (blanks around it allowed).
std::optional<double> decimalOrNull(const QJsonValue &value);
// As decimalOrNull, and none for 0 and below; a parsed NaN passes.
std::optional<double> positiveRatingOrNull(const QJsonValue &value);
// Absent gives none; else the trimmed text form parsed as a decimal integer.
std::optional<qint64> intOrNull(const QJsonValue &value);
// The text form as a decimal integer of seconds since the epoch, as microseconds; none when it
// does not parse, is 0 or below, or lies beyond kMaxEpochSeconds.
std::optional<qint64> timeFromEpochSeconds(const QJsonValue &value);

// Number grammar of the rules above, on an already trimmed text. Decimals: an optional sign,
// digits with an optional point and fraction (or a point and a fraction), an optional
// exponent; also NaN and Infinity. Integers: an optional sign and decimal digits that fit.
std::optional<double> parseDecimal(const QString &text);
std::optional<qint64> parseInteger(const QString &text);

} // namespace telvora

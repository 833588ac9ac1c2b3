/*
 * Turns loosely typed JSON values into texts, numbers and times. Most readers first bring the
 * value to one text form, trim it and then parse that text, so the number 5 and the text "5" give
 * the same result. Whatever does not fit the strict grammar comes back as none instead of an
 * error, and the caller decides what none means.
 */
#include "sources/panel_values.h"

#include "catalogue/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <limits>

namespace telvora {

namespace {

// ASCII digits only. QChar::isDigit() also accepts the decimal digits of other scripts, which the
// number grammar here must refuse.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString decimalText(double d)
{
    // Whole numbers keep a fractional digit, so 5.0 stays apart from the integer 5.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e21)
        return QString::number(d, 'f', 1);
    // Fractions and very large values get the shortest digits that read back as the same double,
    // so 0.1 stays "0.1".
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString jsonTextForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // Qt keeps integers (qint64) apart from decimals; the variant tells which one this is.
        const QVariant v = value.toVariant();
        // Integers must not pass through double, which loses digits above 2^53: 9007199254740993
        // would end in 992.
        if (v.typeId() == QMetaType::LongLong)
            return QString::number(v.toLongLong());
        return decimalText(value.toDouble());
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Both end as the text "null", so a reader that must tell an absent key apart has to test
    // isUndefined() first.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

// Walks the text once with i and accepts it only if i reaches the end. For "-1.5e3" the sign moves
// i to 1, the two digits and the point to 4, the exponent to 6, which is the length, and the
// result is -1500.
std::optional<double> parseDecimal(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    const QStringView rest = QStringView(text).mid(i);
    if (rest == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (rest == QLatin1String("Infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    qsizetype digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // an empty text do not.
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
        qsizetype exponentDigits = 0;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    // The grammar is checked; the C-locale conversion does the rounding (and gives +-inf for
    // an exponent too large).
    bool ok = false;
    // Only ASCII characters are left here, so toLatin1() loses nothing. An overflow also clears
    // ok, which is why an infinite value is let through below.
    const double value = text.toLatin1().toDouble(&ok);
    if (!ok && !std::isinf(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> parseInteger(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    if (i == n)
        return std::nullopt;
    // Checked by hand because toLongLong() would also accept blanks at the ends.
    for (qsizetype j = i; j < n; ++j) {
        if (!isDigit(text[j]))
            return std::nullopt;
    }
    bool ok = false;
    // The digits may still exceed 64 bits: 9223372036854775808 is one too many and gives none.
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QString> nonEmptyTrimmedOrNull(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QString trimmed = trimText(value.toString());
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> textOrNull(const QJsonValue &value)
{
    if (value.isUndefined())
        return std::nullopt;
    // The text "null" and a JSON null look the same in this form, and both give none. The number 7
    // gives "7", which nonEmptyTrimmedOrNull() would refuse.
    QString text = trimText(jsonTextForm(value));
    if (text.isEmpty() || text == QLatin1String("null"))
        return std::nullopt;
    return text;
}

std::optional<double> decimalOrNull(const QJsonValue &value)
{
    if (value.isUndefined())
        return std::nullopt;
    // Null, true and lists need no case of their own: their text forms fail the grammar.
    return parseDecimal(trimText(jsonTextForm(value)));
}

std::optional<double> positiveRatingOrNull(const QJsonValue &value)
{
    const std::optional<double> rating = decimalOrNull(value);
    // NaN compares false with everything, so it passes.
    if (rating && *rating <= 0)
        return std::nullopt;
    return rating;
}

std::optional<qint64> intOrNull(const QJsonValue &value)
{
    if (value.isUndefined())
        return std::nullopt;
    // A text such as "12.0" gives none, as the integer grammar has no point.
    return parseInteger(trimText(jsonTextForm(value)));
}

std::optional<qint64> timeFromEpochSeconds(const QJsonValue &value)
{
    const std::optional<qint64> seconds = intOrNull(value);
    // One absurd value must not fail a download of many items: beyond the range of times it
    // reads as no time.
    if (!seconds || *seconds <= 0 || *seconds > kMaxEpochSeconds)
        return std::nullopt;
    // The upper bound also keeps this product within 64 bits: at most 8.64e18, where qint64 ends
    // near 9.22e18.
    return *seconds * 1'000'000;
}

} // namespace telvora

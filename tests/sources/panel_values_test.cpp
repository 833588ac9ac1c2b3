/*
 * Feeds JSON fragments through Qt's parser and checks how the panel value rules read them as text,
 * numbers and times. Each test is built on a table: value() turns the fragment into a QJsonValue,
 * the rule reads it, and the result is compared with the expected text or optional, where nullopt
 * means the rule gives no value. The table checks are EXPECTs that print the fragment, so one
 * wrong row doesn't stop the rows after it.
 */
#include "sources/panel_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

using namespace telvora;

namespace {

// The value of "v" in a JSON object text, so numbers keep the kind the parser gives them.
QJsonValue value(const char *json)
{
    // An empty fragment stands for a missing key and gives Undefined, which is not the same as an
    // explicit null. Spliced into the text below, it would make invalid JSON.
    if (QByteArray(json).isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson(QByteArray("{\"v\":") + json + "}").object().value(QLatin1String("v"));
}

} // namespace

// Qt's decoder keeps no difference between 5 and 5.0 (both read as the integer 5), so only
// decimals with a fraction keep their point.
TEST(JsonValues, TextForms)
{
    // The long integer is 2^53 + 1, which a double can't hold, so that row fails if the value
    // passes through one on its way to text.
    const std::pair<const char *, const char *> cases[] = {
        {"\"abc\"", "abc"}, {"5", "5"},         {"5.5", "5.5"},   {"-12", "-12"}, {"7.25", "7.25"},
        {"1e-3", "0.001"},  {"true", "true"},   {"null", "null"}, {"", "null"},   {"[1,\"a\"]", "[1,\"a\"]"},
        {"9007199254740993", "9007199254740993"},
    };
    for (const auto &[json, text] : cases)
        EXPECT_EQ(jsonTextForm(value(json)), QString::fromUtf8(text)) << json;
}

TEST(JsonValues, TextRules)
{
    struct Case {
        const char *json;
        std::optional<const char *> strict; // nonEmptyTrimmedOrNull
        std::optional<const char *> loose;  // textOrNull
    };
    // In these rows the strict rule takes only strings and keeps the word "null", while the loose
    // one also takes numbers, booleans and objects but reads that word as no value. A no-break
    // space counts as blank for both.
    const Case cases[] = {
        {"\"  Name \"", "Name", "Name"},
        {"\" \\u00a0\\t\"", std::nullopt, std::nullopt},
        {"\"null\"", "null", std::nullopt},
        {"42", std::nullopt, "42"},
        {"4.5", std::nullopt, "4.5"},
        {"null", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"false", std::nullopt, "false"},
        {"{}", std::nullopt, "{}"},
    };
    for (const Case &c : cases) {
        const QJsonValue v = value(c.json);
        const auto strict = nonEmptyTrimmedOrNull(v);
        const auto loose = textOrNull(v);
        EXPECT_EQ(strict.has_value(), c.strict.has_value()) << c.json;
        // The optionals are read only when both hold a value; a mismatch has already been reported
        // by the line above.
        if (strict && c.strict) {
            EXPECT_EQ(*strict, QString::fromUtf8(*c.strict)) << c.json;
        }
        EXPECT_EQ(loose.has_value(), c.loose.has_value()) << c.json;
        if (loose && c.loose) {
            EXPECT_EQ(*loose, QString::fromUtf8(*c.loose)) << c.json;
        }
    }
}

TEST(JsonValues, NumberRules)
{
    struct Case {
        const char *json;
        std::optional<double> decimal;  // decimalOrNull (film rating)
        std::optional<double> positive; // positiveRatingOrNull
        std::optional<qint64> integer;  // intOrNull
    };
    // The integer rule goes by how a string is written: "+3" gives 3, but "8.0" gives none
    // although its value is whole. Zero and -2 are decimals but not positive ratings.
    const Case cases[] = {
        {"\"0\"", 0.0, std::nullopt, 0},
        {"0", 0.0, std::nullopt, 0},
        {"\" 7.5 \"", 7.5, 7.5, std::nullopt},
        {"-2", -2.0, std::nullopt, -2},
        {"\"+3\"", 3.0, 3.0, 3},
        {"\"8.0\"", 8.0, 8.0, std::nullopt},
        {"\".5\"", 0.5, 0.5, std::nullopt},
        {"\"5.\"", 5.0, 5.0, std::nullopt},
        {"\"1e2\"", 100.0, 100.0, std::nullopt},
        {"\"1e\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"0x10\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"abc\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"1,5\"", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"\"99999999999999999999\"", 1e20, 1e20, std::nullopt},
        // A NUL or anything after the number: no number.
        {"\"7\\u0000\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"7.5abc\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"12 3\"", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const QJsonValue v = value(c.json);
        EXPECT_EQ(decimalOrNull(v), c.decimal) << c.json;
        EXPECT_EQ(positiveRatingOrNull(v), c.positive) << c.json;
        EXPECT_EQ(intOrNull(v), c.integer) << c.json;
    }
    // A parsed NaN passes both rating rules.
    ASSERT_TRUE(decimalOrNull(value("\"NaN\"")).has_value());
    // NaN is unequal to itself, so a table row comparing optionals could never match it.
    EXPECT_TRUE(std::isnan(*positiveRatingOrNull(value("\"NaN\""))));
}

TEST(JsonValues, SecondsRule)
{
    // Expected times are in microseconds, so 1700000000 seconds become 1,700,000,000,000,000. The
    // qint64 cast comes before the multiplication because that product would overflow a 32-bit
    // int. The last second accepted is 8640000000000, whose product still fits in 64 bits.
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {"1700000000", qint64(1'700'000'000) * 1'000'000},
        {"\"1700000000\"", qint64(1'700'000'000) * 1'000'000},
        {"\"8640000000000\"", qint64(8'640'000'000'000) * 1'000'000},
        {"0", std::nullopt},
        {"\"-5\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\"soon\"", std::nullopt},
        {"\"1700000000.5\"", std::nullopt},
        {"null", std::nullopt},
        // Beyond the range of times: no time, and no failure.
        {"\"8640000000001\"", std::nullopt},
        {"\"99999999999999999999\"", std::nullopt},
        {"\"1700000000\\u0000\"", std::nullopt},
        {"\"1700000000s\"", std::nullopt},
    };
    for (const auto &[json, micros] : cases)
        EXPECT_EQ(timeFromEpochSeconds(value(json)), micros) << json;
}

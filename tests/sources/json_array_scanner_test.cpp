#include "sources/json_array_scanner.h"

#include "base/errors.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// The elements of a text fed in the given pieces.
QStringList scanPieces(const QStringList &pieces, JsonArrayScanner &scanner)
{
    QStringList out;
    for (const QString &piece : pieces) {
        for (QString &element : scanner.feed(piece))
            out.append(std::move(element));
    }
    return out;
}

QStringList scanSplitAt(const QString &text, qsizetype at, JsonArrayScanner &scanner)
{
    return scanPieces({text.left(at), text.mid(at)}, scanner);
}

} // namespace

TEST(JsonArrayScanner, EverySplitPointGivesTheSameElements)
{
    struct Case {
        const char *name;
        QString text;
        QStringList elements;
        bool closed;
    };
    const Case cases[] = {
        {"brackets and quotes inside strings",
         QStringLiteral(R"([{"n":"a]b}","e":"q\"]"}, {"k":[1,{"x":"}"}]}])"),
         {QStringLiteral(R"({"n":"a]b}","e":"q\"]"})"), QStringLiteral(R"({"k":[1,{"x":"}"}]})")}, true},
        {"escaped backslash before a quote", QStringLiteral(R"([{"p":"c:\\"},{"q":1}])"),
         {QStringLiteral(R"({"p":"c:\\"})"), QStringLiteral(R"({"q":1})")}, true},
        {"byte-order mark and blanks first", QStringLiteral("\xFEFF \r\n\t[{\"a\":1}]"),
         {QStringLiteral(R"({"a":1})")}, true},
        {"scalars at the top level are skipped", QStringLiteral(R"([1, "x]", true, null, [2,3], {"b":"{"}, -4.5])"),
         {QStringLiteral("[2,3]"), QStringLiteral(R"({"b":"{"})")}, true},
        {"an object instead of an array", QStringLiteral(R"({"error":"[{}]"})"), {}, false},
        {"an HTML page", QStringLiteral("<html>[{\"a\":1}]</html>"), {}, false},
        {"an unclosed array", QStringLiteral(R"([{"a":1},{"b":)"), {QStringLiteral(R"({"a":1})")}, false},
        {"an empty array", QStringLiteral("[ ]"), {}, true},
    };
    for (const Case &c : cases) {
        for (qsizetype at = 0; at <= c.text.size(); ++at) {
            JsonArrayScanner scanner;
            EXPECT_EQ(scanSplitAt(c.text, at, scanner), c.elements) << c.name << " split at " << at;
            EXPECT_EQ(scanner.closed(), c.closed) << c.name << " split at " << at;
        }
        // One character at a time: every string and escape is split.
        JsonArrayScanner scanner;
        QStringList singles;
        for (QChar ch : c.text)
            singles.append(QString(ch));
        EXPECT_EQ(scanPieces(singles, scanner), c.elements) << c.name << " by characters";
    }
}

TEST(JsonArrayScanner, ElementSplitInsideAStringComesWholeWithTheSecondChunk)
{
    JsonArrayScanner scanner;
    EXPECT_TRUE(scanner.feed(QStringLiteral(R"([{"name":"a]b)")).empty());
    const std::vector<QString> second = scanner.feed(QStringLiteral(R"(c"},{"x":1})"));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], QStringLiteral(R"({"name":"a]bc"})"));
    EXPECT_EQ(second[1], QStringLiteral(R"({"x":1})"));
}

TEST(JsonArrayScanner, ChunkEndingOnABackslashKeepsTheEscapedQuoteInTheString)
{
    JsonArrayScanner scanner;
    EXPECT_TRUE(scanner.feed(QStringLiteral(R"([{"a":"x\)")).empty());
    // The quote is escaped: "]}" still lies inside the string.
    EXPECT_TRUE(scanner.feed(QStringLiteral(R"("]}")")).empty());
    const std::vector<QString> rest = scanner.feed(QStringLiteral("}]"));
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], QStringLiteral(R"({"a":"x\"]}"})"));
    EXPECT_TRUE(scanner.closed());
}

TEST(JsonArrayScanner, NothingAfterTheEndOrAfterANonArray)
{
    JsonArrayScanner closedScanner;
    EXPECT_EQ(closedScanner.feed(QStringLiteral("[{\"a\":1}]")).size(), 1u);
    EXPECT_TRUE(closedScanner.feed(QStringLiteral("[{\"b\":2}]")).empty());

    JsonArrayScanner objectScanner;
    EXPECT_TRUE(objectScanner.feed(QStringLiteral("{")).empty());
    EXPECT_TRUE(objectScanner.done());
    EXPECT_FALSE(objectScanner.opened());
    EXPECT_TRUE(objectScanner.feed(QStringLiteral("[{\"b\":2}]")).empty());
}

TEST(JsonArrayScanner, RefusesAnEndlessElement)
{
    JsonArrayScanner scanner;
    scanner.feed(QStringLiteral("[{\"a\":\""));
    const QString block(1 << 20, QLatin1Char('x'));
    EXPECT_THROW(
        {
            for (int i = 0; i < 80; ++i)
                scanner.feed(block);
        },
        FormatError);
}

/*
 * Feeds JSON text in pieces to the scanner, which cuts a top-level array into the raw text of its
 * objects and arrays, and to the element stream, which hands over parsed objects, counts the ones
 * it can't parse and fails on a bad whole. The main rule under test is that the cuts between
 * pieces never change the result, so most texts are tried at every split point and byte by byte.
 * Both keep their state between feeds, so a new one is made for every run; a stream also needs
 * finish() to report a missing end.
 */
#include "sources/json_array_scanner.h"

#include "base/errors.h"

#include <QByteArrayList>
#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// The elements of a text fed in the given pieces.
QByteArrayList scanPieces(const QByteArrayList &pieces, JsonArrayScanner &scanner)
{
    QByteArrayList out;
    for (const QByteArray &piece : pieces) {
        for (QByteArray &element : scanner.feed(piece))
            out.append(std::move(element));
    }
    return out;
}

// With at equal to 0 or to the text's size one piece is empty, so feeding nothing is covered as
// well.
QByteArrayList scanSplitAt(const QByteArray &text, qsizetype at, JsonArrayScanner &scanner)
{
    return scanPieces({text.left(at), text.mid(at)}, scanner);
}

// What a stream reads from the pieces: each element's compact JSON, or the failure's text.
struct StreamResult {
    QStringList elements;
    qint64 skipped = 0;
    QString failure;
    // Lets a cut run be compared with the whole one at once: elements, skipped count and failure
    // together.
    bool operator==(const StreamResult &) const = default;
};

// Elements handed over before a failure stay in the result. A failure in feed() ends the run
// without finish(), and the skipped count is read either way.
StreamResult streamPieces(const QByteArrayList &pieces, qint64 maxElements = 1000)
{
    StreamResult result;
    JsonElementStream stream(
        [&](const QJsonObject &element) {
            result.elements.append(QString::fromUtf8(QJsonDocument(element).toJson(QJsonDocument::Compact)));
        },
        maxElements);
    try {
        for (const QByteArray &piece : pieces)
            stream.feed(piece);
        stream.finish();
    } catch (const FormatError &e) {
        // Only a FormatError is turned into text; any other exception escapes and fails the test.
        result.failure = e.message();
    }
    result.skipped = stream.skipped();
    return result;
}

std::ostream &operator<<(std::ostream &out, const StreamResult &r)
{
    return out << r.elements.join(QLatin1Char('|')).toStdString() << " skipped " << r.skipped << " failure "
               << r.failure.toStdString();
}

} // namespace

TEST(JsonArrayScanner, EverySplitPointGivesTheSameElements)
{
    struct Case {
        const char *name;
        QByteArray text;
        QByteArrayList elements;
        // Whether the array's own closing bracket was seen. It tells an empty array, which gives
        // no elements and is closed, from a page or an object, which gives none and isn't.
        bool closed;
    };
    const Case cases[] = {
        {"brackets and quotes inside strings", R"([{"n":"a]b}","e":"q\"]"}, {"k":[1,{"x":"}"}]}])",
         {R"({"n":"a]b}","e":"q\"]"})", R"({"k":[1,{"x":"}"}]})"}, true},
        {"escaped backslash before a quote", R"([{"p":"c:\\"},{"q":1}])", {R"({"p":"c:\\"})", R"({"q":1})"}, true},
        {"byte-order mark and blanks first", "\xEF\xBB\xBF \r\n\t[{\"a\":1}]", {R"({"a":1})"}, true},
        {"multi-byte text inside elements", "[{\"n\":\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBA\"}]",
         {"{\"n\":\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBA\"}"}, true},
        {"scalars at the top level are skipped", R"([1, "x]", true, null, [2,3], {"b":"{"}, -4.5])",
         {"[2,3]", R"({"b":"{"})"}, true},
        {"an object instead of an array", R"({"error":"[{}]"})", {}, false},
        {"an HTML page", "<html>[{\"a\":1}]</html>", {}, false},
        {"half a byte-order mark", "\xEF\xBB [{\"a\":1}]", {}, false},
        {"an unclosed array", R"([{"a":1},{"b":)", {R"({"a":1})"}, false},
        {"an empty array", "[ ]", {}, true},
    };
    for (const Case &c : cases) {
        // The bound includes the size itself, so the last round feeds the whole text and then an
        // empty piece.
        for (qsizetype at = 0; at <= c.text.size(); ++at) {
            JsonArrayScanner scanner;
            EXPECT_EQ(scanSplitAt(c.text, at, scanner), c.elements) << c.name << " split at " << at;
            EXPECT_EQ(scanner.closed(), c.closed) << c.name << " split at " << at;
        }
        // One byte at a time: every string, escape and sequence is split.
        JsonArrayScanner scanner;
        QByteArrayList singles;
        for (char ch : c.text)
            singles.append(QByteArray(1, ch));
        EXPECT_EQ(scanPieces(singles, scanner), c.elements) << c.name << " by bytes";
    }
}

TEST(JsonArrayScanner, ElementSplitInsideAStringComesWholeWithTheSecondChunk)
{
    JsonArrayScanner scanner;
    // The bracket and brace inside the string must not end the element, and nothing is given out
    // while the string is open.
    EXPECT_TRUE(scanner.feed(R"([{"name":"a]b)").empty());
    const std::vector<QByteArray> second = scanner.feed(R"(c"},{"x":1})");
    // Stops the test here if the count is off, since the lines below index into the list.
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], R"({"name":"a]bc"})");
    EXPECT_EQ(second[1], R"({"x":1})");
}

TEST(JsonArrayScanner, ChunkEndingOnABackslashKeepsTheEscapedQuoteInTheString)
{
    JsonArrayScanner scanner;
    // The raw string ends in a single backslash, so the scanner has to remember the open escape
    // until the next feed.
    EXPECT_TRUE(scanner.feed(R"([{"a":"x\)").empty());
    // The quote is escaped: "]}" still lies inside the string.
    EXPECT_TRUE(scanner.feed(R"("]}")").empty());
    const std::vector<QByteArray> rest = scanner.feed("}]");
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], R"({"a":"x\"]}"})");
    EXPECT_TRUE(scanner.closed());
}

TEST(JsonArrayScanner, NothingAfterTheEndOrAfterANonArray)
{
    JsonArrayScanner closedScanner;
    EXPECT_EQ(closedScanner.feed("[{\"a\":1}]").size(), 1u);
    // The first closing bracket ends the input for good: a second array behind it yields nothing.
    EXPECT_TRUE(closedScanner.feed("[{\"b\":2}]").empty());

    JsonArrayScanner objectScanner;
    EXPECT_TRUE(objectScanner.feed("{").empty());
    // Done but not opened means the text turned out not to be an array, and later input can't
    // change that.
    EXPECT_TRUE(objectScanner.done());
    EXPECT_FALSE(objectScanner.opened());
    EXPECT_TRUE(objectScanner.feed("[{\"b\":2}]").empty());
}

// An element past the limit is read through without being kept and given as refused (an
// empty text); the elements after it read as usual, whether it ends in its chunk or later.
TEST(JsonArrayScanner, AnElementPastTheLimitIsGivenAsRefused)
{
    JsonArrayScanner scanner(64);
    const QByteArray block(1 << 20, 'x');
    EXPECT_TRUE(scanner.feed("[{\"a\":\"").empty());
    // 80 MiB go through one string while the limit is 64 bytes, and nothing is given out until
    // that element ends.
    for (int i = 0; i < 80; ++i)
        EXPECT_TRUE(scanner.feed(block).empty());
    // The refused elements keep their place as empty texts. The one with 100 letters is 108 bytes
    // long, starts and ends within this chunk and is refused just the same.
    EXPECT_EQ(scanPieces({"\"},{\"b\":1},{\"c\":\"" + QByteArray(100, 'y') + "\"},{\"d\":2}]"}, scanner),
              QByteArrayList({QByteArray(), "{\"b\":1}", QByteArray(), "{\"d\":2}"}));
    EXPECT_TRUE(scanner.closed());
    // At the limit is within it.
    JsonArrayScanner exact(8);
    // The element is exactly 8 bytes long, braces included.
    EXPECT_EQ(scanPieces({"[{\"a\":12}]"}, exact), QByteArrayList({"{\"a\":12}"}));
}

// The same answer cut at any byte reads as the whole one: a UTF-8 sequence cut at a chunk end,
// valid or not, and the byte after it, are read as if never cut.
TEST(JsonElementStream, EverySplitPointReadsAsTheWholeAnswer)
{
    // Covers whole sequences of two to four bytes, broken ones, a refused number, an array cut
    // short and a page that isn't JSON, so failures and skipped counts have to match as well.
    const QByteArray cases[] = {
        "[{\"n\":\"Caf\xC3\xA9\"},{\"n\":\"\xE2\x82\xAC\"},{\"n\":\"\xF0\x9F\x93\xBA\"}]",
        // A lead byte followed by a quote: U+FFFD, then the quote still closes the string.
        "[{\"n\":\"x\xC3\"},{\"n\":\"y\"}]",
        "[{\"n\":\"\xE2\x82\"},{\"n\":\"\xFF\xFE z\"}]",
        "[{\"n\":1e999},{\"n\":2}]",
        "[{\"n\":\"a\"},{\"n\":",
        "<html>\xC3</html>",
    };
    for (const QByteArray &body : cases) {
        // The uncut run is the yardstick, so the loops below show sameness and not correctness.
        const StreamResult whole = streamPieces({body});
        for (qsizetype at = 0; at <= body.size(); ++at) {
            EXPECT_EQ(streamPieces({body.first(at), body.sliced(at)}), whole)
                << body.toHex().toStdString() << " cut at " << at;
        }
        QByteArrayList singles;
        for (char ch : body)
            singles.append(QByteArray(1, ch));
        EXPECT_EQ(streamPieces(singles), whole) << body.toHex().toStdString() << " by bytes";
    }
    // Fixes the actual value the loops can't: the lone lead byte becomes one U+FFFD and the string
    // still closes.
    EXPECT_EQ(streamPieces({"[{\"n\":\"x\xC3\"}]"}).elements, QStringList({QString::fromUtf8("{\"n\":\"x\xEF\xBF\xBD\"}")}));
}

TEST(JsonElementStream, ElementsTheParserRefusesAreSkippedAndCounted)
{
    struct Case {
        const char *name;
        QByteArray body;
        int kept;
        int skipped;
    };
    // The broken elements still have matching braces, so the scanner finds their ends and the ones
    // after them survive. The last row shows that an inner array is neither handed over nor
    // counted as skipped.
    const Case cases[] = {
        {"a number too large", "[{\"a\":1},{\"b\":1e999},{\"c\":3}]", 2, 1},
        {"a number too small", "[{\"a\":-1e-400},{\"c\":3}]", 1, 1},
        {"a broken element", "[{\"a\":,},{\"c\":3},{\"d\" 4}]", 1, 2},
        {"nothing to skip", "[{\"a\":1},[1,2]]", 1, 0},
    };
    for (const Case &c : cases) {
        const StreamResult result = streamPieces({c.body});
        // A skipped element isn't a failure of the stream.
        EXPECT_TRUE(result.failure.isEmpty()) << c.name << ": " << result.failure.toStdString();
        EXPECT_EQ(result.elements.size(), c.kept) << c.name;
        EXPECT_EQ(result.skipped, c.skipped) << c.name;
    }
}

TEST(JsonElementStream, FailsPastTheElementLimitAndOnWhatIsNotAClosedList)
{
    QByteArray body = "[";
    for (int i = 0; i < 11; ++i)
        body += "{\"i\":" + QByteArray::number(i) + "},";
    // The closing 1 takes up the trailing comma and is a scalar, so it doesn't count: 11 objects
    // pass a limit of 11 and fail a limit of 10.
    body += "1]";
    EXPECT_EQ(streamPieces({body}, 11).failure, QString());
    EXPECT_EQ(streamPieces({body}, 10).failure, QStringLiteral("The catalogue has too many entries."));
    EXPECT_EQ(streamPieces({"{\"user_info\":{}}"}).failure, QStringLiteral("The catalogue answer is not a list."));
    // Nothing at all reads like a wrong shape, because no array was opened; the next line opens
    // one and never closes it, which is the other error.
    EXPECT_EQ(streamPieces({""}).failure, QStringLiteral("The catalogue answer is not a list."));
    EXPECT_EQ(streamPieces({"[{\"a\":1}"}).failure, QStringLiteral("The catalogue answer was cut short."));
}

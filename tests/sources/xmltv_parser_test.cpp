/*
 * Checks the XMLTV guide reader from its smallest parts up: times, attributes and text decoding,
 * then XmltvParser on decoded text and GuideByteParser on raw bytes. Both parsers are fed pieces
 * in order and then finished once, and the HeldGuide that finish returns is flattened by described
 * into lines the cases compare. The parsers share one fixed now and window end, so no result
 * depends on the clock. Many tests feed one document cut at different places, because the result
 * must not depend on how the body arrives.
 */
#include "base/errors.h"
#include "catalogue/text.h"
#include "sources/guide_import.h"
#include "sources/source_bounds.h"
#include "sources/xmltv_parser.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// An ISO UTC time ("2024-03-10T12:00:00Z") in microseconds.
qint64 at(const char *iso)
{
    // The Z at the end makes Qt read the string as UTC, so the value is the same in whatever zone
    // the tests run; milliseconds times 1000 give microseconds.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch() * 1000;
}

// Noon UTC. The cases below place their programmes around this instant, so moving it changes which
// of them are expected.
const qint64 kNow = at("2024-03-10T12:00:00Z");
// 720 minutes of 60,000,000 microseconds are 12 hours, so the window ends at 2024-03-11T00:00:00Z.
// The cast comes before the product because 43,200,000,000 does not fit in a 32-bit int.
const qint64 kWindowEnd = kNow + qint64(720) * 60'000'000;

// channel | title | start | stop (ISO), channels in order, programmes by start.
QStringList described(const HeldGuide &guide)
{
    // Nothing is sorted here: lines come out in the guide's own order, so comparing them also
    // checks the order of channels and programmes.
    QStringList out;
    for (const auto &[channel, list] : guide.channels) {
        // A programme holds a key into guide.titles rather than the text, and its times are
        // microseconds, hence the division by 1000 before Qt formats them.
        for (const HeldProgramme &p : list)
            out.append(channel + " | " + guide.titles[p.title] + " | " +
                       QDateTime::fromMSecsSinceEpoch(p.start / 1000, Qt::UTC).toString(Qt::ISODate) + " | " +
                       QDateTime::fromMSecsSinceEpoch(p.stop / 1000, Qt::UTC).toString(Qt::ISODate));
    }
    return out;
}

// Feeds the pieces to a single parser as consecutive parts of one document. The text is already
// decoded here, so a cut can fall inside a tag or a reference but not inside a UTF-8 sequence;
// parsedBytes covers that.
QStringList parsedPieces(const QList<QString> &pieces)
{
    XmltvParser parser(kNow, kWindowEnd);
    for (const QString &piece : pieces)
        parser.feed(piece);
    return described(parser.finish());
}

// The byte-level counterpart of parsedPieces. "bad text" is the message a FormatError carries when
// the bytes cannot be decoded; the error is not caught here, so tests that expect a failure catch
// it themselves.
QStringList parsedBytes(const QList<QByteArray> &pieces)
{
    GuideByteParser parser(kNow, kWindowEnd, QStringLiteral("bad text"));
    for (const QByteArray &piece : pieces)
        parser.feed(piece);
    return described(parser.finish());
}

// The attributes are inserted as written, quotes included, so a case can choose its quote marks,
// change their order or leave one out. Both texts go in with one arg call, so a percent sign in
// the first is not taken for a place marker.
QString programme(const QString &attributes, const QString &inner)
{
    return QStringLiteral("<programme %1>%2</programme>\n").arg(attributes, inner);
}

// A document and the programmes read from it.
struct DocumentCase {
    const char *name;
    QString document;
    // Lines in the format of described, in the order the guide must give them.
    QStringList expected;
};

// Read whole, and cut in two at every step-th character: the same programmes.
void expectReadWholeOrCut(const DocumentCase &c, qsizetype step)
{
    // The uncut document is checked first, so a wrong expectation shows up as such and not as a
    // fault of some cut.
    EXPECT_EQ(parsedPieces({c.document}), c.expected) << c.name;
    // Both ends count as cuts: at 0 the first piece is empty, and at the document's size, when the
    // step lands on it, the second one is. A step of 7 tries 0, 7, 14 and so on; a step of 1 tries
    // every place.
    for (qsizetype at = 0; at <= c.document.size(); at += step) {
        const QStringList cut = parsedPieces({c.document.first(at), c.document.sliced(at)});
        // Reports the first cut that differs and stops, so one fault does not fill the log with a
        // failure for each later cut.
        if (cut != c.expected) {
            EXPECT_EQ(cut, c.expected) << c.name << " cut at " << at;
            return;
        }
    }
}

} // namespace

// A time is twelve digits down to the minute, optional seconds and an optional zone, and the
// offset is subtracted to reach UTC: 20:00 +0200 is 18:00Z, 20:00 -0130 is 21:30Z. An incomplete
// offset such as +02 is ignored, while a complete one out of range, +9999 or +0160, makes the
// whole time invalid.
TEST(XmltvTime, Forms)
{
    struct Case {
        // None stands for an attribute that is absent, as opposed to one that is present but
        // empty; neither is a time.
        std::optional<QString> text;
        std::optional<qint64> expected;
    };
    // A zone name stands for a fixed offset whatever the date: the December times marked BST or
    // CEST still use the summer offset, so 12:00 CEST becomes 10:00Z. The name may follow the
    // digits without a blank, but must match whole, which is why BSTX falls back to UTC.
    const Case cases[] = {
        {QStringLiteral("20240310200000 +0200"), at("2024-03-10T18:00:00Z")},
        {QStringLiteral("20240310200000 -0130"), at("2024-03-10T21:30:00Z")},
        {QStringLiteral("20240310200000"), at("2024-03-10T20:00:00Z")},
        {QStringLiteral("202403102000"), at("2024-03-10T20:00:00Z")},
        {QStringLiteral("202403102000 +0100"), at("2024-03-10T19:00:00Z")},
        {QStringLiteral("20240310200045 +0000"), at("2024-03-10T20:00:45Z")},
        {QStringLiteral("  20240310200000 +0200\n"), at("2024-03-10T18:00:00Z")},
        // Seconds that are not digits count as 0; a sign without digits leaves UTC.
        {QStringLiteral("202403102000xx +0100"), at("2024-03-10T19:00:00Z")},
        {QStringLiteral("20240310200000 +02"), at("2024-03-10T20:00:00Z")},
        {QStringLiteral("20240310200000 +ab00"), at("2024-03-10T20:00:00Z")},
        // Across the day and the year.
        {QStringLiteral("20231231233000 -0100"), at("2024-01-01T00:30:00Z")},
        // A field out of range is no time; the last day of each month is one.
        {QStringLiteral("20241310200000 +0000"), std::nullopt},
        {QStringLiteral("20240010200000 +0000"), std::nullopt},
        {QStringLiteral("20240431200000 +0000"), std::nullopt},
        {QStringLiteral("20230229200000 +0000"), std::nullopt},
        {QStringLiteral("20240310250000 +0000"), std::nullopt},
        {QStringLiteral("20240310236000 +0000"), std::nullopt},
        {QStringLiteral("20240310235960 +0000"), std::nullopt},
        {QStringLiteral("20240310200000 +9999"), std::nullopt},
        {QStringLiteral("20240310200000 +0160"), std::nullopt},
        {QStringLiteral("20240430235959 +0000"), at("2024-04-30T23:59:59Z")},
        {QStringLiteral("20240229010000 +0200"), at("2024-02-28T23:00:00Z")},
        // Named zones, in any letter case; an unknown name, or one after a numeric offset, does not count.
        {QStringLiteral("20261216120000 BST"), at("2026-12-16T11:00:00Z")},
        {QStringLiteral("20261216120000 UTC"), at("2026-12-16T12:00:00Z")},
        {QStringLiteral("20261216120000 GMT"), at("2026-12-16T12:00:00Z")},
        {QStringLiteral("20261216120000 WET"), at("2026-12-16T12:00:00Z")},
        {QStringLiteral("20261216120000 WEST"), at("2026-12-16T11:00:00Z")},
        {QStringLiteral("20261216120000 CET"), at("2026-12-16T11:00:00Z")},
        {QStringLiteral("20261216120000 CEST"), at("2026-12-16T10:00:00Z")},
        {QStringLiteral("20261216120000 EET"), at("2026-12-16T10:00:00Z")},
        {QStringLiteral("20261216120000 EEST"), at("2026-12-16T09:00:00Z")},
        {QStringLiteral("20261216120000 EST"), at("2026-12-16T17:00:00Z")},
        {QStringLiteral("20261216120000 EDT"), at("2026-12-16T16:00:00Z")},
        {QStringLiteral("20261216120000 CST"), at("2026-12-16T18:00:00Z")},
        {QStringLiteral("20261216120000 CDT"), at("2026-12-16T17:00:00Z")},
        {QStringLiteral("20261216120000 MST"), at("2026-12-16T19:00:00Z")},
        {QStringLiteral("20261216120000 MDT"), at("2026-12-16T18:00:00Z")},
        {QStringLiteral("20261216120000 PST"), at("2026-12-16T20:00:00Z")},
        {QStringLiteral("20261216120000 PDT"), at("2026-12-16T19:00:00Z")},
        {QStringLiteral("202612161200 cest"), at("2026-12-16T10:00:00Z")},
        {QStringLiteral("20261216120000EST"), at("2026-12-16T17:00:00Z")},
        {QStringLiteral("20261216120000 XYZ"), at("2026-12-16T12:00:00Z")},
        {QStringLiteral("20261216120000 BSTX"), at("2026-12-16T12:00:00Z")},
        {QStringLiteral("20261216120000 +0200 EST"), at("2026-12-16T10:00:00Z")},
        {QStringLiteral("202403102000xx"), at("2024-03-10T20:00:00Z")},
        {QStringLiteral("20240310200"), std::nullopt},
        {QStringLiteral("2024031O200000"), std::nullopt},
        {QStringLiteral("20240310 20000"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        // The view points into the string held by the cases array, which outlives the call. A
        // missing text stays a missing view instead of becoming an empty one, so both inputs reach
        // the parser as they are.
        const std::optional<QStringView> view = c.text ? std::optional<QStringView>(*c.text) : std::nullopt;
        EXPECT_EQ(parseXmltvTime(view), c.expected) << c.text.value_or(QStringLiteral("(none)")).toStdString();
    }
}

// A name counts only at the start of the text or after a blank, so the end of xchannel is not
// taken for channel. The value runs to the same quote mark that opened it, which lets the other
// kind stand inside. An unquoted value is passed over and the search goes on: channel=bare
// followed by a quoted channel gives "late".
TEST(XmltvAttribute, QuotedAfterABlank)
{
    struct Case {
        const char16_t *tag;
        const char16_t *name;
        // None means that no properly quoted attribute of that name was found; an attribute with
        // nothing between its quotes is found and gives an empty string.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {u" start=\"1\" channel=\"a.fr\"", u"channel", QStringLiteral("a.fr")},
        {u"channel=\"first\"", u"channel", QStringLiteral("first")},
        {u" xchannel=\"b\" channel=\"c\"", u"channel", QStringLiteral("c")},
        {u" xchannel=\"b\"", u"channel", std::nullopt},
        {u"\tchannel=\"t\"", u"channel", QStringLiteral("t")},
        {u"\r\nchannel=\"\"", u"channel", QString()},
        {u" channel='single'", u"channel", QStringLiteral("single")},
        {u" channel = \"spaced\"", u"channel", QStringLiteral("spaced")},
        {u" channel\t=\n'spaced'", u"channel", QStringLiteral("spaced")},
        {u" channel=\"it's\"", u"channel", QStringLiteral("it's")},
        {u" channel='say \"hi\"'", u"channel", QStringLiteral("say \"hi\"")},
        {u" channel=bare channel=\"late\"", u"channel", QStringLiteral("late")},
        {u" channel=bare", u"channel", std::nullopt},
        {u" channel=\"open", u"channel", std::nullopt},
        {u" channel='open", u"channel", std::nullopt},
        {u" start=\"1\"", u"stop", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QStringView> value = xmlAttribute(QStringView(c.tag), QStringView(c.name));
        // The view is copied into a QString so that both sides have the same optional type.
        // QString treats null and empty as equal, so the empty attribute matches the QString() in
        // its case.
        EXPECT_EQ(value ? std::optional<QString>(value->toString()) : std::nullopt, c.expected)
            << QString::fromUtf16(c.tag).toStdString();
    }
}

// References inside CDATA are decoded like any others, and blanks are trimmed after decoding,
// since spaces written as &#32; at the ends disappear too. The five predefined XML names are
// replaced, whereas an HTML name such as &eacute; stays as written.
TEST(XmltvText, Decoding)
{
    // The pairs probe the edges of Unicode in both notations: 1114111 is 10FFFF in hexadecimal,
    // the last code point, and is decoded, while 1114112 is one past it and stays. 55296 is D800,
    // a surrogate, which is no character by itself. The hexadecimal marker must be a small x.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  Le journal  "), QStringLiteral("Le journal")},
        {QStringLiteral("<![CDATA[Tom &amp; Jerry]]>"), QStringLiteral("Tom & Jerry")},
        {QStringLiteral("<![CDATA[ <b>raw</b> ]]>"), QStringLiteral("<b>raw</b>")},
        {QStringLiteral("Caf&#233;"), QStringLiteral("Café")},
        {QStringLiteral("&#128512;!"), QString::fromUtf8("\xF0\x9F\x98\x80!")},
        {QStringLiteral("&#x263A;"), QString::fromUtf8("\xE2\x98\xBA")},
        {QStringLiteral("&#9786; &#x263a; &#x0263A;"), QString::fromUtf8("\xE2\x98\xBA \xE2\x98\xBA \xE2\x98\xBA")},
        {QStringLiteral("Caf&#xE9; &#x1F600;"), QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x98\x80")},
        {QStringLiteral("&#xE9;&#233;&eacute;&amp;"), QString::fromUtf8("\xC3\xA9\xC3\xA9&eacute;&")},
        // Hexadecimal references that name no character, or are not references, stay as written.
        {QStringLiteral("&#x;&#xG1;&#X41;&#x41"), QStringLiteral("&#x;&#xG1;&#X41;&#x41")},
        {QStringLiteral("&#x0;&#xD800;&#x110000;&#xFFFFFFFFF;"), QStringLiteral("&#x0;&#xD800;&#x110000;&#xFFFFFFFFF;")},
        {QStringLiteral("&#x10FFFF;"), QString::fromUcs4(U"\U0010FFFF")},
        {QStringLiteral("&amp;#x41;"), QStringLiteral("&#x41;")},
        {QStringLiteral("&lt;b&gt; &quot;x&quot; &apos;y&apos;"), QStringLiteral("<b> \"x\" 'y'")},
        // "&amp;" goes last, so an escaped reference stays a reference.
        {QStringLiteral("&amp;#233; &amp;lt;"), QStringLiteral("&#233; &lt;")},
        // References that name no character stay as written.
        {QStringLiteral("a&#0;b"), QStringLiteral("a&#0;b")},
        {QStringLiteral("&#55296;"), QStringLiteral("&#55296;")},
        {QStringLiteral("&#1114112;"), QStringLiteral("&#1114112;")},
        {QStringLiteral("&#99999999999999999999999;"), QStringLiteral("&#99999999999999999999999;")},
        {QStringLiteral("&#65"), QStringLiteral("&#65")},
        {QStringLiteral("&#;&#65;"), QStringLiteral("&#;A")},
        {QStringLiteral("&#1114111;"), QString::fromUcs4(U"\U0010FFFF")},
        {QStringLiteral(" &#32;x&#32; "), QStringLiteral("x")},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(decodeXmlText(text), expected) << text.toStdString();
}

// A programme is kept when it stops after now and starts before the window's end, both strictly: a
// stop at 12:00:00 is out and one at 12:00:01 is in. Kept programmes are not clipped to the
// window, so one on since 11:30 keeps that start. The malformed elements must vanish without an
// error and without harming their neighbours.
TEST(XmltvParser, WindowAndMalformedElements)
{
    struct Case {
        const char *name;
        // Usually a single element, but a case may join several when what follows matters.
        QString element;
        QStringList expected;
    };
    // Three limits are easy to break here. The long title has one place left and the next
    // character needs two UTF-16 units, so the cut falls before it. An id of kMaxIdChars accented
    // letters is kept, so the limit counts characters and not UTF-8 bytes; one more drops the
    // programme and does not shorten the id. A stop that cannot be read is not treated as missing:
    // X is dropped although Y starts at 13:00 and could have ended it.
    const Case cases[] = {
        {"on now, offset +0200",
         programme(QStringLiteral("start=\"20240310133000 +0200\" stop=\"20240310150000 +0200\" channel=\"a\""),
                   QStringLiteral("<title lang=\"fr\">News</title>")),
         {QStringLiteral("a | News | 2024-03-10T11:30:00Z | 2024-03-10T13:00:00Z")}},
        {"offset -0130",
         programme(QStringLiteral("start=\"20240310120000 -0130\" stop=\"20240310130000 -0130\" channel=\"a\""),
                   QStringLiteral("<title>Late</title>")),
         {QStringLiteral("a | Late | 2024-03-10T13:30:00Z | 2024-03-10T14:30:00Z")}},
        {"ended at now",
         programme(QStringLiteral("start=\"20240310110000 +0000\" stop=\"20240310120000 +0000\" channel=\"a\""),
                   QStringLiteral("<title>Gone</title>")),
         {}},
        {"ends a second after now",
         programme(QStringLiteral("start=\"20240310110000 +0000\" stop=\"20240310120001 +0000\" channel=\"a\""),
                   QStringLiteral("<title>Last</title>")),
         {QStringLiteral("a | Last | 2024-03-10T11:00:00Z | 2024-03-10T12:00:01Z")}},
        {"starts at the window's end",
         programme(QStringLiteral("start=\"20240311000000 +0000\" stop=\"20240311010000 +0000\" channel=\"a\""),
                   QStringLiteral("<title>Later</title>")),
         {}},
        {"starts just before the window's end",
         programme(QStringLiteral("start=\"20240310235959 +0000\" stop=\"20240311010000 +0000\" channel=\"a\""),
                   QStringLiteral("<title>Night</title>")),
         {QStringLiteral("a | Night | 2024-03-10T23:59:59Z | 2024-03-11T01:00:00Z")}},
        {"single-quoted channel",
         programme(QStringLiteral("start=\"20240310120000 +0000\" stop=\"20240310130000 +0000\" channel='a'"),
                   QStringLiteral("<title>X</title>")),
         {QStringLiteral("a | X | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z")}},
        {"every attribute single-quoted, as a grabber writes them",
         programme(QStringLiteral("channel='17' start='20240310080000 -0500' stop='20240310120000 -0500'"),
                   QStringLiteral("<title lang='es'>Programación Infantil</title>")),
         {QStringLiteral("17 | Programación Infantil | 2024-03-10T13:00:00Z | 2024-03-10T17:00:00Z")}},
        {"a title longer than a record keeps is cut, never inside a character",
         programme(QStringLiteral("start=\"20240310120000\" stop=\"20240310130000\" channel=\"a\""),
                   QStringLiteral("<title>") + QString(kMaxRecordTextChars - 1, u'x') + QString::fromUcs4(U"\U0001F4FA") +
                       QStringLiteral("tail</title>")),
         {QStringLiteral("a | ") + QString(kMaxRecordTextChars - 1, u'x') +
          QStringLiteral(" | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z")}},
        {"a channel id of as many two-byte characters as a real one may have",
         programme(QStringLiteral("start=\"20240310120000\" stop=\"20240310130000\" channel=\"") +
                       QString(kMaxIdChars, u'\u00e9') + QStringLiteral("\""),
                   QStringLiteral("<title>X</title>")),
         {QString(kMaxIdChars, u'\u00e9') + QStringLiteral(" | X | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z")}},
        {"times after a no-break space and before a line separator",
         programme(QStringLiteral("start=\"\u00a020240310120000 +0000\" stop=\"20240310130000 +0000\u2028\" channel=\"a\""),
                   QStringLiteral("<title>Spaced</title>")),
         {QStringLiteral("a | Spaced | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z")}},
        {"a channel id longer than any real one",
         programme(QStringLiteral("start=\"20240310120000\" stop=\"20240310130000\" channel=\"") +
                       QString(kMaxIdChars + 1, u'c') + QStringLiteral("\""),
                   QStringLiteral("<title>X</title>")),
         {}},
        {"no title",
         programme(QStringLiteral("start=\"20240310120000 +0000\" stop=\"20240310130000 +0000\" channel=\"a\""),
                   QStringLiteral("<desc>X</desc>")),
         {}},
        {"blank title",
         programme(QStringLiteral("start=\"20240310120000 +0000\" stop=\"20240310130000 +0000\" channel=\"a\""),
                   QStringLiteral("<title> <![CDATA[ ]]> </title>")),
         {}},
        {"unclosed title",
         programme(QStringLiteral("start=\"20240310120000 +0000\" stop=\"20240310130000 +0000\" channel=\"a\""),
                   QStringLiteral("<title>X")),
         {}},
        {"bad start",
         programme(QStringLiteral("start=\"2024031012\" stop=\"20240310130000 +0000\" channel=\"a\""),
                   QStringLiteral("<title>X</title>")),
         {}},
        {"no stop and nothing after it",
         programme(QStringLiteral("start=\"20240310120000 +0000\" channel=\"a\""), QStringLiteral("<title>X</title>")),
         {}},
        {"a stop that is no time",
         programme(QStringLiteral("start=\"20240310120000 +0000\" stop=\"soon\" channel=\"a\""),
                   QStringLiteral("<title>X</title>")) +
             programme(QStringLiteral("start=\"20240310130000 +0000\" stop=\"20240310140000 +0000\" channel=\"a\""),
                       QStringLiteral("<title>Y</title>")),
         {QStringLiteral("a | Y | 2024-03-10T13:00:00Z | 2024-03-10T14:00:00Z")}},
        {"CDATA title with references",
         programme(QStringLiteral("stop=\"20240310130000\" channel=\"a\" start=\"20240310120000\""),
                   QStringLiteral("<desc>d</desc><title><![CDATA[Tom &amp; Jerry]]></title><title>Second</title>")),
         {QStringLiteral("a | Tom & Jerry | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z")}},
    };
    // Each case gets a parser of its own, so nothing held from one can end or order the programmes
    // of another. The elements stand without a surrounding root, which XmltvParser does not ask
    // for.
    for (const Case &c : cases)
        EXPECT_EQ(parsedPieces({c.element}), c.expected) << c.name;
}

// Programmes without stop end where the next programme of their channel starts (in start
// order, wherever it stands in the file); the last one of a channel has no end and is dropped.
TEST(XmltvParser, ProgrammesWithoutStop)
{
    // Builds a programme without a stop attribute, whose end has to come from a later start on the
    // same channel.
    const auto open = [](const char *start, const char *channel, const char *title) {
        return programme(QStringLiteral("start=\"%1\" channel=\"%2\"").arg(QLatin1String(start), QLatin1String(channel)),
                         QStringLiteral("<title>%1</title>").arg(QLatin1String(title)));
    };
    // Builds a programme with both times. The inner markup is passed as written, so a case can
    // leave the title out.
    const auto closed = [](const char *start, const char *stop, const char *channel, const char *inner) {
        return programme(QStringLiteral("start=\"%1\" stop=\"%2\" channel=\"%3\"")
                             .arg(QLatin1String(start), QLatin1String(stop), QLatin1String(channel)),
                         QLatin1String(inner));
    };
    // In the first case channel a has starts at 13:00, 11:30 and 14:00 in file order; sorted, A1
    // ends at 13:00, A2 at 14:00, and A3 has nothing after it. Starts of programmes that are
    // themselves dropped must still be held: E1 ends at 12:30 because of an element without a
    // title. F2 gets its end from F3 at 12:00, which is now, so it goes too. I1, I2 and I3 are
    // 14:00Z, 13:00Z and 12:00Z, the reverse of their file order.
    const DocumentCase cases[] = {
        {"two channels, out of order, the last of each dropped",
         open("20240310130000", "a", "A2") + open("20240310120000", "b", "B1") + open("20240310113000", "a", "A1") +
             open("20240310140000", "a", "A3") + open("20240310123000", "b", "B2"),
         {QStringLiteral("a | A1 | 2024-03-10T11:30:00Z | 2024-03-10T13:00:00Z"),
          QStringLiteral("a | A2 | 2024-03-10T13:00:00Z | 2024-03-10T14:00:00Z"),
          QStringLiteral("b | B1 | 2024-03-10T12:00:00Z | 2024-03-10T12:30:00Z")}},
        {"the next one has a stop, comes first, or lies past the window",
         closed("20240310230000", "20240310233000", "c", "<title>C2</title>") + open("20240310220000", "c", "C1") +
             open("20240310233000", "d", "D1") + closed("20240311050000", "20240311060000", "d", "<title>D2</title>"),
         {QStringLiteral("c | C1 | 2024-03-10T22:00:00Z | 2024-03-10T23:00:00Z"),
          QStringLiteral("c | C2 | 2024-03-10T23:00:00Z | 2024-03-10T23:30:00Z"),
          QStringLiteral("d | D1 | 2024-03-10T23:30:00Z | 2024-03-11T05:00:00Z")}},
        {"a programme that is dropped still ends the one before",
         open("20240310110000", "e", "E1") + closed("20240310123000", "20240310130000", "e", "<desc>no title</desc>") +
             open("20240310130000", "e", "E3") + closed("20240310133000", "20240310140000", "e", "<title>E4</title>"),
         {QStringLiteral("e | E1 | 2024-03-10T11:00:00Z | 2024-03-10T12:30:00Z"),
          QStringLiteral("e | E3 | 2024-03-10T13:00:00Z | 2024-03-10T13:30:00Z"),
          QStringLiteral("e | E4 | 2024-03-10T13:30:00Z | 2024-03-10T14:00:00Z")}},
        {"one that ended before now, or at now, is dropped",
         open("20240310080000", "f", "F0") + closed("20240310090000", "20240310100000", "f", "<title>F1</title>") +
             open("20240310100000", "f", "F2") + open("20240310120000", "f", "F3") + open("20240310090000", "g", "G0") +
             open("20240310110000", "g", "G1") + closed("20240310130000", "20240310140000", "g", "<title>G2</title>"),
         {QStringLiteral("g | G1 | 2024-03-10T11:00:00Z | 2024-03-10T13:00:00Z"),
          QStringLiteral("g | G2 | 2024-03-10T13:00:00Z | 2024-03-10T14:00:00Z")}},
        {"one starting at the window's end is dropped but still ends the one before",
         open("20240310233000", "h", "H1") + open("20240311000000", "h", "H2") + open("20240311010000", "h", "H3"),
         {QStringLiteral("h | H1 | 2024-03-10T23:30:00Z | 2024-03-11T00:00:00Z")}},
        {"starts in named and numeric zones are ordered as times",
         open("20240310150000 +0100", "i", "I1") + open("20240310140000 BST", "i", "I2") +
             open("20240310140000 CEST", "i", "I3"),
         {QStringLiteral("i | I3 | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z"),
          QStringLiteral("i | I2 | 2024-03-10T13:00:00Z | 2024-03-10T14:00:00Z")}},
    };
    // Each cut parses the whole document again, so these longer documents are tried at every
    // seventh character only.
    for (const DocumentCase &c : cases)
        expectReadWholeOrCut(c, 7);
}

// An element closed in its own tag is whole there: a programme so written is one without a title
// (it still ends the one before it that has no stop), and never takes the title or the times of
// the element after it; an empty title so written is an empty title.
TEST(XmltvParser, ElementsClosedInTheirOwnTagAreWholeThere)
{
    // The element that follows in most cases. If a tag closed in itself were taken as still open,
    // this title and these times would be credited to the programme before it.
    const QString second = programme(QStringLiteral("start=\"20240310130000 +0000\" stop=\"20240310140000 +0000\" channel=\"a.tv\""),
                                      QStringLiteral("<title>Second</title>"));
    const QStringList secondAlone = {QStringLiteral("a.tv | Second | 2024-03-10T13:00:00Z | 2024-03-10T14:00:00Z")};
    // The first title element decides, even when it is empty: with an empty English title before a
    // French one, the programme counts as untitled and only the second programme is left. The
    // written-out form of the empty title is listed beside the short form to hold both to the same
    // result. In the last case, closed channel, icon and description elements must not swallow the
    // title that comes after them.
    const DocumentCase cases[] = {
        {"a programme closed in its tag, then another",
         QStringLiteral("<programme start=\"20240310120000 +0000\" stop=\"20240310130000 +0000\" channel=\"a.tv\"/>\n") +
             second,
         secondAlone},
        {"the same with a blank before the slash",
         QStringLiteral("<programme start=\"20240310120000 +0000\" stop=\"20240310130000 +0000\" channel=\"a.tv\" />\n") +
             second,
         secondAlone},
        {"a programme closed in its tag still ends the one before that has no stop",
         programme(QStringLiteral("start=\"20240310113000 +0000\" channel=\"a.tv\""), QStringLiteral("<title>Open</title>")) +
             QStringLiteral("<programme start=\"20240310123000 +0000\" channel=\"a.tv\"/>"),
         {QStringLiteral("a.tv | Open | 2024-03-10T11:30:00Z | 2024-03-10T12:30:00Z")}},
        {"an empty title closed in its tag, then a title in another language",
         programme(QStringLiteral("start=\"20240310120000 +0000\" stop=\"20240310130000 +0000\" channel=\"a.tv\""),
                   QStringLiteral("<title lang=\"en\"/><title lang=\"fr\">Real</title>")) +
             second,
         secondAlone},
        {"read as an empty title written out",
         programme(QStringLiteral("start=\"20240310120000 +0000\" stop=\"20240310130000 +0000\" channel=\"a.tv\""),
                   QStringLiteral("<title lang=\"en\"></title><title lang=\"fr\">Real</title>")) +
             second,
         secondAlone},
        {"a channel and a description closed in their tags",
         QStringLiteral("<channel id=\"a.tv\"/>\n<channel id=\"b.tv\"><icon src=\"http://198.51.100.7/b.png\"/></channel>\n") +
             programme(QStringLiteral("start=\"20240310120000 +0000\" stop=\"20240310130000 +0000\" channel=\"a.tv\""),
                       QStringLiteral("<desc/><icon src=\"http://198.51.100.7/p.png\" /><title>First</title><desc lang=\"en\"/>")) +
             second,
         {QStringLiteral("a.tv | First | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z"), secondAlone.first()}},
    };
    // Cut anywhere, the tag's end included.
    for (const DocumentCase &c : cases)
        expectReadWholeOrCut(c, 1);
}

// Channels are not sorted by id: b comes before a because the document has it first. Within b the
// programmes are sorted, so B1 at 11:00 precedes B2 at 14:00 although it is written last.
TEST(XmltvParser, ChannelsInFirstOrderProgrammesByStartAndOtherElementsIgnored)
{
    // The display name, the category and the root tags are there to be skipped; none of them may
    // show up in the result or upset the programmes around them.
    const QString document =
        QStringLiteral("<?xml version=\"1.0\"?>\n<tv><channel id=\"b\"><display-name>B</display-name></channel>\n") +
        programme(QStringLiteral("start=\"20240310140000\" stop=\"20240310150000\" channel=\"b\""),
                  QStringLiteral("<title>B2</title>")) +
        programme(QStringLiteral("start=\"20240310120000\" stop=\"20240310130000\" channel=\"a\""),
                  QStringLiteral("<title>A1</title><category>c</category>")) +
        programme(QStringLiteral("start=\"20240310110000\" stop=\"20240310140000\" channel=\"b\""),
                  QStringLiteral("<title>B1</title>")) +
        QStringLiteral("</tv>\n");
    XmltvParser parser(kNow, kWindowEnd);
    parser.feed(document);
    // The count can be read before finish and covers the programmes of both channels together.
    EXPECT_EQ(parser.programmeCount(), 3);
    EXPECT_EQ(described(parser.finish()),
              QStringList({QStringLiteral("b | B1 | 2024-03-10T11:00:00Z | 2024-03-10T14:00:00Z"),
                           QStringLiteral("b | B2 | 2024-03-10T14:00:00Z | 2024-03-10T15:00:00Z"),
                           QStringLiteral("a | A1 | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z")}));
}

// Every way of cutting a small document into three pieces, at the byte level (so inside the
// UTF-8 sequences too), gives the programmes of the whole document.
TEST(XmltvParser, EverySplitLosesNothing)
{
    // Accented letters of two bytes each stand in the channel id, in a plain title and in a CDATA
    // title, beside a numeric and a named reference, so the cuts fall inside each of these at some
    // point.
    const QByteArray document =
        QStringLiteral("<tv>%1%2</tv>")
            .arg(programme(QStringLiteral("start=\"20240310120000 +0000\" stop=\"20240310130000 +0000\" channel=\"é.fr\""),
                           QStringLiteral("<title>Caf&#233; &amp; thé</title>")),
                 programme(QStringLiteral("start=\"20240310130000\" stop=\"20240310140000\" channel=\"b\""),
                           QStringLiteral("<title><![CDATA[Ça]]></title>")))
            .toUtf8();
    const QStringList whole = parsedBytes({document});
    // Pins the uncut result to known lines first. Without this the loops would only show that all
    // the cuts agree with each other, even on a wrong guide.
    ASSERT_EQ(whole, QStringList({QStringLiteral("é.fr | Café & thé | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z"),
                                  QStringLiteral("b | Ça | 2024-03-10T13:00:00Z | 2024-03-10T14:00:00Z")}));
    // The bounds include both ends and j may equal i, so empty pieces occur in each of the three
    // places. A body of n bytes is parsed (n+1)(n+2)/2 times, 10 times for 3 bytes, so the
    // document has to stay small.
    for (qsizetype i = 0; i <= document.size(); ++i) {
        for (qsizetype j = i; j <= document.size(); ++j) {
            const QStringList parsed = parsedBytes({document.first(i), document.sliced(i, j - i), document.sliced(j)});
            // ASSERT ends the test at the first bad pair of cuts, where EXPECT could print
            // thousands of failures.
            ASSERT_EQ(parsed, whole) << "cut at " << i << " and " << j;
        }
    }
    // One byte per piece is the extreme case: each tag, reference and UTF-8 sequence arrives
    // spread over as many feeds as it has bytes, which no cut in three can do.
    QList<QByteArray> bytes;
    for (const char c : document)
        bytes.append(QByteArray(1, c));
    EXPECT_EQ(parsedBytes(bytes), whole);
}

// carrySize is the text kept between two feeds. It must stay tiny outside a programme, however
// much text goes by, while an open programme has to be kept until its closing tag arrives.
TEST(XmltvParser, HoldsOnlyTheUnfinishedElement)
{
    XmltvParser parser(kNow, kWindowEnd);
    // The 5000 characters belong to no element and can be dropped at once, but the six at the end
    // may be the start of a programme tag and must survive until the next piece.
    parser.feed(QString(5000, u'x') + QStringLiteral("<progr"));
    EXPECT_LE(parser.carrySize(), 10);
    // Completes the tag name begun by the last piece; if those six characters had been dropped,
    // this would read as plain text and the programme would be lost.
    const QString open = QStringLiteral("amme start=\"20240310120000\" stop=\"20240310130000\" channel=\"a\">");
    parser.feed(open);
    // The open element is kept whole, however many pieces it comes in.
    for (int i = 0; i < 100; ++i)
        parser.feed(QStringLiteral("<title>T</title><desc>%1</desc>").arg(i));
    // The closing tag is cut too, so the element's end is only recognised when the next piece
    // completes it. That piece also brings 5000 characters of plain text, which must not stay
    // behind.
    parser.feed(QStringLiteral("</progra"));
    parser.feed(QStringLiteral("mme>") + QString(5000, u'y'));
    EXPECT_LE(parser.carrySize(), 10);
    // The element held a hundred titles, yet it is one programme with one title.
    EXPECT_EQ(described(parser.finish()),
              QStringList({QStringLiteral("a | T | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z")}));
}

// Without a limit, a programme tag that is never closed would make the parser keep the rest of the
// file.
TEST(XmltvParser, ElementNeverClosedIsDroppedPastTheLimit)
{
    // The third argument limits how much of an open element is kept, here 200 characters.
    XmltvParser parser(kNow, kWindowEnd, 200);
    parser.feed(QStringLiteral("<tv><programme start=\"20240310120000\" stop=\"20240310130000\" channel=\"lost\">"
                               "<title>Lost</title>"));
    // Each piece has 25 characters, so the loop adds 1250 to an element that may hold 200. Once it
    // has been given up, the remaining pieces are text outside any programme and are not kept
    // either, which the small carry below confirms.
    for (int i = 0; i < 50; ++i)
        parser.feed(QStringLiteral("<desc>never closed</desc>"));
    EXPECT_LE(parser.carrySize(), 10);
    // The parser has to recover: after dropping the open element it looks for the next programme
    // tag, and reads this one with its own times and title.
    parser.feed(programme(QStringLiteral("start=\"20240310120000\" stop=\"20240310130000\" channel=\"a\""),
                          QStringLiteral("<title>Kept</title>")));
    EXPECT_EQ(described(parser.finish()),
              QStringList({QStringLiteral("a | Kept | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z")}));
}

// What the parser holds until the end of the file is bounded in the memory it takes; a title
// seen again is held once.
TEST(XmltvParser, WhatIsHeldUntilTheEndIsBounded)
{
    // Builds programmes without a stop on one channel. None can be completed until the starts
    // after it are known, so what the parser holds grows with the guide.
    const auto guideOf = [](int programmes, bool distinctTitles, bool titled = true) {
        QString body = QStringLiteral("<tv>");
        for (int i = 0; i < programmes; ++i) {
            // Starts are one minute apart from 12:00, carrying into the hour: i = 75 gives 12 + 1
            // for the hour and 15 for the minute, so 13:15. Even 200 of them end at 15:19, inside
            // the window, so none is dropped for its time.
            const QString start = QStringLiteral("20240310%1%2").arg(12 + i / 60).arg(i % 60, 2, 10, QLatin1Char('0')) +
                                  QStringLiteral("00");
            // Both kinds of title are 100 characters long: the distinct ones are the number padded
            // on the left with t, the others are all the same. The cases therefore differ in how
            // many titles must be held, not in how long they are.
            const QString title = distinctTitles ? QStringLiteral("%1").arg(i, 100, 10, QLatin1Char('t'))
                                                 : QString(100, u't');
            body += programme(QStringLiteral("start=\"%1\" channel=\"a\"").arg(start),
                              titled ? QStringLiteral("<title>%1</title>").arg(title) : QString());
        }
        return body + QStringLiteral("</tv>");
    };
    // Fifty programmes fit when they share a title, which is held once, but fifty distinct titles
    // come to 5000 characters and pass the limit of 3000. With 200 programmes the entries alone
    // are too many, titled or not, because an untitled start may still end the programme before
    // it.
    const struct {
        const char *name;
        QString guide;
        bool fits;
    } cases[] = {
        {"fewer programmes than the entries, one long title", guideOf(50, false), true},
        {"more programmes than the entries", guideOf(200, false), false},
        {"starts without a title count too", guideOf(200, false, false), false},
        {"many long titles", guideOf(50, true), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        XmltvParser parser(kNow, kWindowEnd);
        parser.setHeldLimit(3000);
        bool fitted = true;
        // Both calls are inside the try, so the test does not depend on whether the limit is
        // noticed while feeding or only at the end.
        try {
            parser.feed(c.guide);
            parser.finish();
        } catch (const FormatError &e) {
            // The kind of error is not enough: the message must name the size, so that a failure
            // for another reason does not pass for this one.
            EXPECT_EQ(e.message(), QStringLiteral("The programme guide is too large."));
            fitted = false;
        }
        EXPECT_EQ(fitted, c.fits);
    }
}

// Bytes that are not strict UTF-8 must fail the whole import; they may not be replaced or skipped.
TEST(GuideByteParser, MalformedUtf8Fails)
{
    const QByteArray head = "<tv><programme start=\"20240310120000\" stop=\"20240310130000\" channel=\"a\"><title>";
    // In the first case the byte E9 announces a longer sequence but a tag follows. In the second,
    // A9 correctly completes the C3 of the piece before it, and the failure comes from FF, which
    // UTF-8 never uses. The last one breaks off inside a three-byte sequence, so the error can
    // only be known once the body ends.
    const QList<QList<QByteArray>> cases = {
        {head + "Caf\xE9</title></programme></tv>"},
        {head + "\xC3", "\xA9\xFF"},
        {head + "\xED\xA0\x80"}, // an encoded surrogate
        {head + "\xC0\xAF"},     // an overlong form
        {head + "cut \xE2\x82"}, // cut by the end of the body
    };
    for (const QList<QByteArray> &pieces : cases) {
        try {
            parsedBytes(pieces);
            // Reached only when parsing did not throw. Just the last piece is printed, in
            // hexadecimal, as it holds the offending bytes.
            ADD_FAILURE() << "accepted " << pieces.last().toHex().toStdString();
        } catch (const FormatError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("bad text"));
        }
    }
}

// The declaration names the encoding; only ISO-8859-1 (Latin-1) and Windows-1252 change it
// from strict UTF-8. Cut anywhere, the declaration included, the result is the same.
TEST(GuideByteParser, DeclaredSingleByteEncodings)
{
    // Puts the same single programme after whatever head a case wants, so the title is the only
    // thing that can differ in the result.
    const auto guide = [](const QByteArray &head, const QByteArray &title) {
        return head + "<tv><programme start=\"20240310120000\" stop=\"20240310130000\" channel=\"a\"><title>" + title +
               "</title></programme></tv>\n";
    };
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    const QByteArray windows = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n";
    struct Case {
        const char *name;
        QByteArray body;
        // The title as decoded text, which shows which encoding was used.
        std::optional<QString> title; // none: the import fails
    };
    // The same bytes appear under different heads on purpose: E9 is é under a Latin-1 declaration
    // and an error under UTF-8. An encoding that is not accepted is not guessed at; ISO-8859-15
    // falls back to UTF-8, where a lone A4 is invalid. A byte-order mark outranks the declaration
    // in both directions: C3 A9 is read as one letter, and a bare E9 fails.
    const Case cases[] = {
        {"Latin-1 declared and used", guide(latin1, "Caf\xE9 \xAB Th\xE9 \xBB"), QStringLiteral("Café « Thé »")},
        {"Latin-1 reads 0x80-0x9F as their own codes", guide(latin1, "\x80\x93"), QStringLiteral("\u0080\u0093")},
        {"latin1 in single quotes after blank lines",
         guide("\r\n <?xml version='1.0' encoding = 'latin1' ?>", "\xC7\xE0"), QStringLiteral("Çà")},
        {"ISO8859-1 in upper case", guide("<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>", "\xFF"), QStringLiteral("ÿ")},
        {"Windows-1252 declared and used", guide(windows, "\x80 \x93Quote\x94 \x85 \x9C\xE9"),
         QStringLiteral("€ “Quote” … œé")},
        {"Windows-1252 keeps its unassigned bytes", guide(windows, "\x81\x8D\x8F\x90\x9D"),
         QStringLiteral("\u0081\u008D\u008F\u0090\u009D")},
        {"cp1252", guide("<?xml version=\"1.0\" encoding=\"CP1252\"?>", "\x99"), QStringLiteral("™")},
        {"UTF-8 declared and used", guide("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Caf\xC3\xA9"),
         QStringLiteral("Café")},
        {"a Latin-1 file declared UTF-8 fails", guide("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Caf\xE9"),
         std::nullopt},
        {"a Latin-1 file without declaration fails", guide("", "Caf\xE9"), std::nullopt},
        {"a declaration without encoding is UTF-8", guide("<?xml version=\"1.0\"?>", "Caf\xE9"), std::nullopt},
        {"another single-byte encoding is not read", guide("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>", "\xA4"),
         std::nullopt},
        {"a byte-order mark says UTF-8 whatever is declared",
         guide("\xEF\xBB\xBF" + latin1, "Caf\xC3\xA9"), QStringLiteral("Café")},
        {"a byte-order mark with Latin-1 bytes fails", guide("\xEF\xBB\xBF" + latin1, "Caf\xE9"), std::nullopt},
        {"encoding named only after the declaration",
         guide("<?xml version=\"1.0\"?><!-- encoding=\"ISO-8859-1\" -->", "Caf\xE9"), std::nullopt},
    };
    for (const Case &c : cases) {
        // The cuts also fall inside the byte-order mark and the encoding's name, so the parser
        // must not settle on a decoder from an incomplete start.
        for (qsizetype at = 0; at <= c.body.size(); ++at) {
            // Stays empty when parsing throws, which is just what the cases that must fail expect.
            std::optional<QString> title;
            try {
                const QStringList parsed = parsedBytes({c.body.first(at), c.body.sliced(at)});
                ASSERT_EQ(parsed.size(), 1) << c.name;
                // A line reads channel, title, start, stop with " | " between them, so section 1
                // is the title. It works because no title here contains that separator.
                title = parsed.first().section(QStringLiteral(" | "), 1, 1);
            } catch (const FormatError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("bad text")) << c.name;
            }
            ASSERT_EQ(title, c.title) << c.name << " cut at " << at;
        }
    }
}

// The declaration is read when it ends within the body's first 1024 bytes, else the body is
// UTF-8: the same bytes read one way whole, byte by byte, or with a first piece longer than
// that which does not hold the declaration's end.
TEST(GuideByteParser, TheDeclarationIsReadOneWayHoweverTheBodyArrives)
{
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    // Pads with blanks in front so that the declaration ends exactly at the wanted byte: it is 43
    // bytes long, so an end at 1024 takes 981 blanks. The value must not be below 43. The lone E9
    // in the title then shows which encoding was chosen.
    const auto guide = [&](qsizetype declarationEnd) {
        return QByteArray(declarationEnd - declaration.size(), ' ') + declaration +
               "\n<tv><programme start=\"20240310120000\" stop=\"20240310130000\" channel=\"a\"><title>Caf\xE9"
               "</title></programme></tv>\n";
    };
    // Cuts the body into a first piece of the given length and further ones of a second length,
    // and turns a failure into text, so that success and failure can be compared alike.
    const auto outcome = [](const QByteArray &body, qsizetype firstPiece, qsizetype pieces) {
        // The length is limited to the body's size because the body for the end at 60 is shorter
        // than 1100 bytes; it then arrives whole and the loop adds nothing.
        QList<QByteArray> cut = {body.first(std::min(firstPiece, body.size()))};
        for (qsizetype at = cut.first().size(); at < body.size(); at += pieces)
            cut.append(body.sliced(at, std::min(pieces, body.size() - at)));
        try {
            return parsedBytes(cut).join(QLatin1Char(';'));
        } catch (const FormatError &e) {
            return QStringLiteral("failed: ") + e.message();
        }
    };
    const QString latin1 = QStringLiteral("a | Café | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z");
    const QString failed = QStringLiteral("failed: bad text");
    // 1024 is the last end that still counts and 1025 the first that does not; past it the Latin-1
    // title is read as UTF-8 and fails.
    const std::pair<qsizetype, QString> cases[] = {{60, latin1}, {1024, latin1}, {1025, failed}, {3000, failed}};
    for (const auto &[end, expected] : cases) {
        const QByteArray body = guide(end);
        SCOPED_TRACE(end);
        EXPECT_EQ(outcome(body, body.size(), 1), expected) << "whole";
        EXPECT_EQ(outcome(body, 1, 1), expected) << "byte by byte";
        // The first piece lacks just the declaration's last byte. With an end at 3000 it is 2999
        // bytes long, so the decision for UTF-8 is due although the declaration is still open.
        EXPECT_EQ(outcome(body, end - 1, 4096), expected) << "first piece short of the declaration's end";
        // 1100 bytes hold the complete declaration ending at 1025. It must be ignored all the
        // same, or this way of cutting would succeed where byte by byte fails.
        EXPECT_EQ(outcome(body, 1100, 7), expected) << "first piece of 1100 bytes";
    }
}

// A guide whose programme elements are all unreadable fails rather than replace the stored
// guide with nothing; one whose programmes lie outside the window is an empty guide.
TEST(GuideByteParser, ProgrammesFoundAndNoneReadFails)
{
    // A well-formed programme of the day before now: it is read and then dropped for its time,
    // which must not be mistaken for one that could not be read.
    const QByteArray readable = "<programme start=\"20240309120000\" stop=\"20240309130000\" channel=\"a\">"
                                "<title>Yesterday</title></programme>";
    // It has begin in place of start, so no start time can be found.
    const QByteArray unreadable = "<programme begin=\"20240310120000\" channel=\"a\"><title>T</title></programme>";
    struct Case {
        const char *name;
        QByteArray body;
        QString result;
    };
    // A single readable programme is enough to make the guide count as read, even when nothing is
    // left in the window. The failing cases also fix the message's two forms, one for a single
    // programme and one with the number found.
    const Case cases[] = {
        {"no programme at all", "<tv><channel id=\"a\"/></tv>", QStringLiteral("0 programmes")},
        {"read, outside the window", "<tv>" + readable + readable + "</tv>", QStringLiteral("0 programmes")},
        {"one unreadable among readable ones", "<tv>" + readable + unreadable + "</tv>", QStringLiteral("0 programmes")},
        {"one unreadable", "<tv>" + unreadable + "</tv>", QStringLiteral("The guide's one programme could not be read.")},
        {"three unreadable", "<tv>" + unreadable + unreadable + unreadable + "</tv>",
         QStringLiteral("None of the guide's 3 programmes could be read.")},
    };
    for (const Case &c : cases) {
        GuideByteParser parser(kNow, kWindowEnd, QStringLiteral("bad text"));
        QString result;
        try {
            parser.feed(c.body);
            // The number is that of the channels held, and each case that succeeds expects an
            // empty guide, so it is 0 there.
            result = QStringLiteral("%1 programmes").arg(parser.finish().channels.size());
        } catch (const NothingUsableError &e) {
            // The error also says which kind of source had nothing usable, and here that must be
            // the guide.
            EXPECT_EQ(e.kind(), SourceKind::guide);
            result = e.message();
        }
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// A server may answer with a web page or a JSON error in place of a guide. Such text has no tv
// root and must be refused; only a body that is empty or blank passes as an empty guide.
TEST(GuideByteParser, TextWithoutAGuideRootFails)
{
    const QByteArray item = "<programme start=\"20240310120000\" stop=\"20240310130000\" channel=\"a\"><title>T</title>"
                            "</programme>";
    struct Case {
        QList<QByteArray> pieces;
        bool guide;
    };
    // The root's name must match whole, so tvx is refused, and programmes without a root around
    // them are not enough. The name may be cut between pieces and be followed by a blank, a line
    // break or a slash. A body that stops before the root is closed is refused even though its
    // programme is complete, so a broken download does not pass for a shorter guide.
    const QList<Case> cases = {
        {{""}, true}, // an empty body is an empty guide
        {{" \r\n\t"}, true},
        {{"<?xml version=\"1.0\"?>\n<tv generator-info-name=\"x\">" + item + "</tv>"}, true},
        {{"<tv/>"}, true},
        {{"<", "t", "v", ">" + item + "</tv>"}, true},
        {{"<t", "v\n>" + item + "</t", "v>"}, true},
        {{"<tv generator-info-name=\"x\"/>"}, true},
        // Cut short: the root is never closed.
        {{"<t", "v\n>" + item}, false},
        {{"<tv>" + item + "</t"}, false},
        {{"<html><body>Maintenance</body></html>"}, false},
        {{"{\"user_info\":{\"auth\":0}}"}, false},
        {{"<tvx>" + item + "</tvx>"}, false},
        {{item}, false},
        {{"<tv"}, false},
    };
    for (const Case &c : cases) {
        try {
            // The two messages differ, so the check below can tell a missing root from undecodable
            // bytes.
            GuideByteParser parser(kNow, kWindowEnd, QStringLiteral("bad text"), QStringLiteral("no guide"));
            for (const QByteArray &piece : c.pieces)
                parser.feed(piece);
            parser.finish();
            // Reached only if neither feed nor finish threw, so it catches bodies that were
            // wrongly accepted; the handler below covers those wrongly refused.
            EXPECT_TRUE(c.guide) << "accepted " << c.pieces.join("|").toStdString();
        } catch (const FormatError &e) {
            EXPECT_FALSE(c.guide) << "refused " << c.pieces.join("|").toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("no guide"));
        }
    }
}

// Bytes cut anywhere read as the whole body: a multi-byte title cut inside its sequence, a cut
// invalid sequence, "</tv>" cut in two, and a byte-order mark that starts a piece give the
// result (or the failure) of the whole.
TEST(GuideByteParser, EverySplitReadsAsTheWholeBody)
{
    const QByteArray item = "<programme start=\"20240310120000\" stop=\"20240310130000\" channel=\"a\"><title>";
    // The first two bodies are checked by index at the end of the test, so their places matter.
    // The first has characters of two, three and four bytes; the second puts a quote mark where a
    // continuation byte is due, and the third breaks off a three-byte sequence. The fourth ends
    // inside the closing root tag.
    const QByteArray bodies[] = {
        "<tv>" + item + "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBA</title></programme></tv>",
        "<tv>" + item + "x\xC3\"</title></programme></tv>",
        "<tv>" + item + "x\xE2\x82</title></programme></tv>",
        "<tv>" + item + "ok</title></programme></t",
        // A byte-order mark inside the closing tag is text, wherever a piece starts.
        "<tv>" + item + "ok</title></programme></tv\xEF\xBB\xBF>\n",
        "\xEF\xBB\xBF<tv>" + item + "ok \xEF\xBB\xBF</title></programme></tv>",
        // A root closed in its own tag is an empty guide, wherever its tag is cut.
        "<tv\nsource=\"a\"/>\n",
    };
    // Turns a failure into text, so a body that must fail is compared across its cuts in the same
    // way as one that succeeds.
    const auto outcome = [](const QList<QByteArray> &pieces) {
        try {
            return parsedBytes(pieces).join(QLatin1Char(';'));
        } catch (const FormatError &e) {
            return QStringLiteral("failed: ") + e.message();
        }
    };
    for (const QByteArray &body : bodies) {
        const QString whole = outcome({body});
        for (qsizetype at = 0; at <= body.size(); ++at)
            EXPECT_EQ(outcome({body.first(at), body.sliced(at)}), whole) << body.toStdString() << " cut at " << at;
    }
    // The loop only shows that the cut bodies agree with the whole one. These two checks fix what
    // the whole gives, once for a guide that is read and once for one that fails.
    EXPECT_EQ(outcome({bodies[0]}), QStringLiteral("a | Café € 📺 | 2024-03-10T12:00:00Z | 2024-03-10T13:00:00Z"));
    EXPECT_EQ(outcome({bodies[1]}), QStringLiteral("failed: bad text"));
}

/*
 * Tests the reading of M3U playlists at two levels: the parser on its own, and a whole import that
 * downloads a list from a test HTTP server and writes it to the catalogue database. The parser
 * tests give the same playlist as decoded text and as bytes cut at many places, and expect the
 * same channels from both. The import tests share a fixture with a server, a language and a
 * service. An import without a target only counts the channels, while one with a target stores
 * them as the playlist's current generation. A failed import has to leave the generation stored
 * before it as it was.
 */
#include "base/http_client.h"
#include "sources/m3u.h"
#include "sources/playlist_service.h"
#include "sources/source_bounds.h"
#include "sources/source_texts.h"
#include "catalogue/text.h"
#include "source_test_support.h"
#include "support/pending_task.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// name | url | logo | group, "-" for none.
QStringList described(const std::vector<ChannelPtr> &channels)
{
    QStringList out;
    // A missing logo or group prints as "-", but one that is present and empty prints as nothing.
    // An entry with `tvg-logo=""` therefore shows two blanks between its bars, and the two cases
    // stay apart in the comparisons.
    for (const ChannelPtr &c : channels)
        out.append(c->name() + " | " + c->url() + " | " + c->logo().value_or(QStringLiteral("-")) + " | " +
                   c->category().value_or(QStringLiteral("-")));
    return out;
}

// Feeds the pieces in order to one parser, so that whatever a piece leaves unfinished, such as
// half a line or half a character, has to carry over to the next. finish() must run before the
// result is read, because a last line without a line end is only known to be over then.
QStringList parsedBytes(const QList<QByteArray> &pieces)
{
    std::vector<ChannelPtr> channels;
    M3uByteParser parser(QStringLiteral("Unnamed"), [&](const ChannelPtr &c) { channels.push_back(c); });
    for (const QByteArray &piece : pieces)
        parser.feed(piece);
    parser.finish();
    return described(channels);
}

// The text saved as UTF-16 in the given byte order, after its byte-order mark.
QByteArray utf16(const QString &text, bool bigEndian)
{
    // Neither mark contains a zero byte, so building the array from a C string takes both bytes.
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    // Goes through code units, not characters. A character above U+FFFF is written as its two
    // surrogates, each in the chosen byte order: U+1F4FA gives D8 3D DC FA in big endian and 3D D8
    // FA DC in little endian. A surrogate without a partner is written as it stands, which lets a
    // test build text that is not well formed.
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        out.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return out;
}

} // namespace

// The values of an "#EXTINF" line wait for the next address. Comments and other directives leave
// them waiting, an address uses them up, and a bare word such as `channel` drops them, so that the
// address after it is named after itself. No base address is given here, which is why `live/1.ts`
// makes no channel.
TEST(M3uParser, Lines)
{
    struct Case {
        const char *name;
        const char *text;
        // In the form that described() prints. An empty list means that the text makes no channel.
        QStringList channels;
    };
    // The title starts after the first comma outside double quotes. In `tvg-name="NDR 90,3"
    // group-title="Radio-DE",NDR 90.3` the first comma is quoted, so the title is `NDR 90.3`. With
    // single quotes that same comma counts, and the title becomes `3' group-title="R",NDR`, while
    // the group is still found in it. When a quote is left open there is no telling what is inside
    // it, and the first comma is taken.
    const Case cases[] = {
        {"no comma gives the default name", "#EXTINF:-1 tvg-logo=\"l.png\"\nhttp://a/1",
         {"Unnamed | http://a/1 | l.png | -"}},
        {"a trailing comma gives the default name", "#EXTINF:-1,\nhttp://a/1", {"Unnamed | http://a/1 | - | -"}},
        {"a blank title gives the default name", "#EXTINF:-1 group-title=\"g\", \t \nhttp://a/1",
         {"Unnamed | http://a/1 | - | g"}},
        {"a URL alone is named after itself", "  http://a/1  \n", {"http://a/1 | http://a/1 | - | -"}},
        {"a comma inside a quoted value is not the title's",
         "#EXTINF:-1 tvg-name=\"NDR 90,3\" group-title=\"Radio-DE\",NDR 90.3\nhttp://ndr/1",
         {"NDR 90.3 | http://ndr/1 | - | Radio-DE"}},
        {"several commas inside quoted values",
         "#EXTINF:-1 group-title=\"News, World\" tvg-logo=\"a,b\",Title\nhttp://u", {"Title | http://u | a,b | News, World"}},
        {"quotes and commas after the title's comma belong to the title",
         "#EXTINF:-1 group-title=\"g\",Film \"Best, ever\", 2\nhttp://u", {"Film \"Best, ever\", 2 | http://u | - | g"}},
        {"single quotes do not quote", "#EXTINF:-1 tvg-name='NDR 90,3' group-title=\"R\",NDR\nhttp://u",
         {"3' group-title=\"R\",NDR | http://u | - | R"}},
        {"an escaped quote does not close a value",
         "#EXTINF:-1 tvg-name=\"say \\\"hi, there\\\"\" group-title=\"g\",T\nhttp://u", {"T | http://u | - | g"}},
        {"an attribute without quotes", "#EXTINF:-1 tvg-name=NDR 90,3 group-title=\"R\",NDR\nhttp://u",
         {"3 group-title=\"R\",NDR | http://u | - | R"}},
        {"commas only inside quoted values: the default name", "#EXTINF:-1 tvg-name=\"NDR 90,3\"\nhttp://u",
         {"Unnamed | http://u | - | -"}},
        {"a quote left open: the first comma", "#EXTINF:-1 tvg-logo=\"open,Name\nhttp://u", {"Name | http://u | - | -"}},
        {"a value ending in a backslash: the first comma", "#EXTINF:-1 group-title=\"C:\\\",Name\nhttp://u",
         {"Name | http://u | - | C:\\"}},
        {"single quotes and other letter case are not read",
         "#EXTINF:-1 tvg-logo='l' GROUP-TITLE=\"g\",T\nhttp://u", {"T | http://u | - | -"}},
        {"directives between keep the pending values",
         "#EXTM3U\n#EXTINF:-1 group-title=\"  Sport  \",  Canal  +  \n#EXTVLCOPT:x=1\n# comment\nhttp://s\n",
         {"Canal + | http://s | - | Sport"}},
        {"pending values serve one URL only",
         "#EXTINF:-1 tvg-logo=\"l\" group-title=\"g\",First\nhttp://1\nhttp://2\n",
         {"First | http://1 | l | g", "http://2 | http://2 | - | -"}},
        {"a separator of dashes takes its #EXTINF along",
         "#EXTINF:-1 group-title=\"UHD\",---UHD | 4K Channels\n---UHD | 4K Channels\nhttp://a/1\n",
         {"http://a/1 | http://a/1 | - | -"}},
        {"a separator of equals signs", "=====sudan=====\n#EXTINF:-1,Sudan TV\nhttp://a/1", {"Sudan TV | http://a/1 | - | -"}},
        {"a bare word", "#EXTINF:-1,A\nchannel\nhttp://a/1", {"http://a/1 | http://a/1 | - | -"}},
        {"a relative path", "#EXTINF:-1,A\nlive/1.ts\n", {}},
        // A value cut by a line break: the next line goes on with the entry, which is read whole.
        {"a logo cut by a line break",
         "#EXTINF:-1 tvg-name=\"BAND\" tvg-logo=\"http://l/band.png\n\" group-title=\"CANAIS\", BAND\nhttp://s/1",
         {"BAND | http://s/1 | http://l/band.png | CANAIS"}},
        {"a group cut by a line break", "#EXTINF:-1 group-title=\"News\r\n\",Globo\nhttp://s/1",
         {"Globo | http://s/1 | - | News"}},
        {"a quoted line after a whole entry is no address", "#EXTINF:-1,A\n\"x\" y=\"z\"\nhttp://s/1",
         {"A | http://s/1 | - | -"}},
        {"a quoted line alone is no channel", "\" group-title=\"CANAIS\", BAND\nhttp://s/1",
         {"http://s/1 | http://s/1 | - | -"}},
        {"LF", "#EXTINF:-1,A\nhttp://a\n#EXTINF:-1,B\nhttp://b", {"A | http://a | - | -", "B | http://b | - | -"}},
        {"CRLF with a byte-order mark", "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,Un\r\nhttp://1\r\n\r\n", {"Un | http://1 | - | -"}},
        {"carriage returns alone end lines", "#EXTM3U\r#EXTINF:-1,A\rhttp://1\r", {"A | http://1 | - | -"}},
        {"mixed line ends", "#EXTINF:-1,A\r\nhttp://a\r#EXTINF:-1,B\nhttp://b\n\r\r#EXTINF:-1,C\rhttp://c",
         {"A | http://a | - | -", "B | http://b | - | -", "C | http://c | - | -"}},
        {"a lone carriage return inside a line ends it", "http://a\rb", {"http://a | http://a | - | -"}},
        {"lower-case extinf is no directive", "#extinf:-1,A\nhttp://1", {"http://1 | http://1 | - | -"}},
        {"empty text", "", {}},
    };
    for (const Case &c : cases) {
        // The cuts below are counted in bytes, so some fall inside the three bytes of the
        // byte-order mark and others between the CR and the LF of one line end. The cuts at 0 and
        // at the full size make one piece empty, which must change nothing.
        const QByteArray bytes(c.text);
        EXPECT_EQ(described(parseM3u(QString::fromUtf8(bytes), QStringLiteral("Unnamed"))), c.channels) << c.name;
        // Streamed, split at every byte: the same channels.
        for (qsizetype at = 0; at <= bytes.size(); ++at)
            EXPECT_EQ(parsedBytes({bytes.left(at), bytes.mid(at)}), c.channels) << c.name << " split at " << at;
    }
}

// Which lines, after an "#EXTINF" line, make a channel: those that a player could open.
TEST(M3uParser, OnlyStreamAddressesAreChannels)
{
    const std::pair<const char *, bool> cases[] = {
        {"http://h/live/1.ts", true},
        {"https://h", true},
        {"HTTP://H:8080/x?y#z", true},
        {"udp://@239.0.0.1:1234", true},
        {"rtp://[ff02::1]:5004", true},
        {"rtmp://h/app/stream", true},
        {"http://user:pw@h:8080/x", true},
        {"svc+tls.v1://h", true},
        {"http://h\xC3\xA9/x y", true},
        {"http://", false},
        {"http:///x.ts", false},
        {"file:///tv/x.ts", false},
        {"http://:8080/x", false},
        {"http://user@/x", false},
        {"http://[ff02::1/x", false},
        {"http://[]:80", false},
        {"http:// h/x", false},
        {"http:/h/x", false},
        {"1http://h", false},
        {"://h", false},
        {"C:\\TV\\x.ts", false},
        {"live/1.ts", false},
        {"/live/1.ts", false},
        {"www.example.net/1.ts", false},
        {"---UHD | 4K Channels", false},
        {"=====sudan=====", false},
        {"News", false},
    };
    // The "#EXTINF" line gives the title T, so an accepted line shows up as T and not under its
    // own address, which proves that it was joined to the entry.
    for (const auto &[line, channel] : cases) {
        const QByteArray text = QByteArray("#EXTINF:-1,T\n") + line + "\n";
        const QStringList expected = channel ? QStringList({"T | " + QString::fromUtf8(line) + " | - | -"}) : QStringList();
        EXPECT_EQ(described(parseM3u(QString::fromUtf8(text), QStringLiteral("Unnamed"))), expected) << line;
        EXPECT_EQ(parsedBytes({text}), expected) << line;
    }
}

// "é" is C3 A9 in UTF-8, and the first piece ends after C3, so that byte has to be held until A9
// arrives; decoding each piece by itself would give two replacement characters. FF cannot occur in
// UTF-8 and becomes U+FFFD, written EF BF BD in the expected text.
TEST(M3uParser, StreamedBytesAreDecodedAsUtf8WithReplacement)
{
    // "é" split between two chunks, and an invalid byte.
    EXPECT_EQ(parsedBytes({"#EXTINF:-1,Caf\xC3", "\xA9 \xFF\nhttp://1"}),
              QStringList({QString::fromUtf8("Café \xEF\xBF\xBD | http://1 | - | -")}));
}

// A line longer than the limit is skipped, in one piece or many: an "#EXTINF" line or an
// address line is an entry that makes no channel, another directive changes nothing.
TEST(M3uParser, LinesOverTheLimitAreSkipped)
{
    struct Case {
        const char *name;
        QByteArray text;
        QStringList channels;
        qint64 entries;
    };
    // Long enough to put each line that holds it over the limit of 64 given to the parser below.
    // The other lines stay far under it, the longest being `#EXTINF:-1,A` with 12 bytes.
    const QByteArray longName(100, 'n');
    const Case cases[] = {
        {"a long #EXTINF line: its address is named after itself",
         "#EXTINF:-1," + longName + "\nhttp://a\n#EXTINF:-1,B\nhttp://b\n",
         {"http://a | http://a | - | -", "B | http://b | - | -"}, 3},
        {"a long address", "#EXTINF:-1,A\nhttp://a/" + longName + "\n#EXTINF:-1,B\nhttp://b", {"B | http://b | - | -"}, 2},
        {"a long comment keeps the pending values", "#EXTINF:-1,A\n#" + longName + "\nhttp://a\n", {"A | http://a | - | -"}, 1},
        {"a long last line without a line end", "#EXTINF:-1,A\nhttp://a\n" + longName, {"A | http://a | - | -"}, 2},
    };
    for (const Case &c : cases) {
        // The limit has to count over both pieces together. The long "#EXTINF" line has 11 + 100 =
        // 111 bytes; cut in the middle, it comes as parts of 55 and 56, each of which would pass
        // the limit of 64 by itself.
        for (qsizetype at = 0; at <= c.text.size(); ++at) {
            std::vector<ChannelPtr> channels;
            M3uByteParser parser(QStringLiteral("Unnamed"), [&](const ChannelPtr &ch) { channels.push_back(ch); }, 64);
            parser.feed(c.text.left(at));
            parser.feed(c.text.mid(at));
            parser.finish();
            // ASSERT ends the test at the first bad cut, which keeps one fault from being reported
            // once for each position in the text.
            ASSERT_EQ(described(channels), c.channels) << c.name << " split at " << at;
            ASSERT_EQ(parser.entries(), c.entries) << c.name << " split at " << at;
            // None of these texts has an `#EXTM3U` header, so an "#EXTINF" line is enough to set
            // the mark.
            ASSERT_TRUE(parser.sawPlaylistMark()) << c.name;
        }
    }
}

// A list saved as UTF-16 (a "Unicode" save) starts with its byte-order mark, in either order;
// cut anywhere, even inside a unit or between the two halves of a character, it reads the same.
// A first byte that only looks like half of a mark is read as before.
TEST(M3uParser, ListsSavedAsUtf16ReadInEitherByteOrder)
{
    // A title with the high surrogate D800 before `B` and the low surrogate DC00 at its end,
    // neither next to a partner. UTF-8 has no form for them, so each has to come out as one
    // U+FFFD, as the third expected row shows. Such a unit must not swallow its neighbour either:
    // the `B` stays.
    QString unpaired = QStringLiteral("#EXTINF:-1,A");
    unpaired += QChar(0xD800);
    unpaired += QLatin1Char('B');
    unpaired += QChar(0xDC00);
    const QString text = QStringLiteral("#EXTM3U\r\n#EXTINF:-1 ,CCTV1\r\nrtp://239.252.220.63:5140\r\n"
                                        "#EXTINF:-1 group-title=\"央视\",CCTV2 \U0001F4FA\r\nrtp://239.252.220.64:5140\r\n") +
                         unpaired + QStringLiteral("\r\nhttp://198.51.100.7/a.ts");
    // Kept as a std::string of UTF-8, because GoogleTest prints that as text when a comparison
    // fails.
    const std::string expected = QStringList({"CCTV1 | rtp://239.252.220.63:5140 | - | -",
                                              QStringLiteral("CCTV2 \U0001F4FA | rtp://239.252.220.64:5140 | - | 央视"),
                                              QStringLiteral("A\uFFFDB\uFFFD | http://198.51.100.7/a.ts | - | -")})
                                     .join(u'\n')
                                     .toStdString();
    const auto read = [](const QList<QByteArray> &pieces) { return parsedBytes(pieces).join(u'\n').toStdString(); };
    for (const bool bigEndian : {false, true}) {
        const QByteArray body = utf16(text, bigEndian);
        // The cuts include the one inside the mark, those in the middle of a two-byte unit, and
        // the one between D83D and DCFA, the two halves of U+1F4FA. In each case the parser has to
        // keep the incomplete part until the second piece comes.
        for (qsizetype at = 0; at <= body.size(); ++at)
            ASSERT_EQ(read({body.first(at), body.sliced(at)}), expected) << "big endian " << bigEndian << " cut at " << at;
        QList<QByteArray> bytes;
        // In single bytes the mark, each unit and each surrogate pair are all spread over several
        // calls. Two pieces break only one of them at a time, so this also shows that the held
        // part is put together again and again.
        for (const char b : body)
            bytes.append(QByteArray(1, b));
        EXPECT_EQ(read(bytes), expected) << "big endian " << bigEndian << " byte by byte";
    }
    // FE is the first byte of the big-endian mark, but a line feed follows instead of FF. The list
    // is then read as UTF-8: FE is an invalid byte on a line of its own, which makes no channel,
    // and the entry after it is read normally.
    EXPECT_EQ(parsedBytes({"\xFE\n#EXTINF:-1,A\nhttp://a\n"}), QStringList({"A | http://a | - | -"}));
    // The empty piece must neither settle whether FF begins a mark nor lose the byte. Only the CR
    // after it shows that there is no mark.
    EXPECT_EQ(parsedBytes({"\xFF", "", "\r\n#EXTINF:-1,A\r\nhttp://a"}), QStringList({"A | http://a | - | -"}));
}

// The same list saved as UTF-8 or as UTF-16 gives the same channels and entries, and the line
// limit holds a line to the same text in both.
TEST(M3uParser, AListReadsTheSameSavedAsUtf8OrUtf16)
{
    // The three lengths tell ways of counting apart against the limit of 64. With the 11
    // characters of `#EXTINF:-1,` before it, ascii40 makes a line of 51 bytes in UTF-8 but 102 in
    // UTF-16. ascii100 is over the limit in both. wide30 makes 41 characters, which are 101 bytes
    // in UTF-8 and 82 in UTF-16. Counting the raw bytes of each encoding would skip the
    // 51-character line in one of them only.
    const QString ascii40(40, u'n');
    const QString ascii100(100, u'n');
    const QString wide30(30, u'央');
    const QString texts[] = {
        QStringLiteral("#EXTM3U\r\n#EXTINF:-1,") + ascii40 + QStringLiteral("\r\nhttp://a\r\n#EXTINF:-1,") + ascii100 +
            QStringLiteral("\r\nhttp://b\r\n#EXTINF:-1,") + wide30 + QStringLiteral("\r\nhttp://c\r\n"),
        QStringLiteral("#EXTINF:-1,A\nhttp://a/") + ascii100 + QStringLiteral("\n#EXTINF:-1,B\nhttp://b"),
        QStringLiteral("#EXTINF:-1,A\n#") + ascii100 + QStringLiteral("\nhttp://a\n#EXTINF:-1,B\nhttp://b\n") + ascii100,
    };
    // Returns channels, entry count and playlist mark as one tuple, so a single comparison covers
    // all three and none can differ unnoticed.
    const auto read = [](const QList<QByteArray> &pieces) {
        std::vector<ChannelPtr> channels;
        M3uByteParser parser(QStringLiteral("Unnamed"), [&](const ChannelPtr &c) { channels.push_back(c); }, 64);
        for (const QByteArray &piece : pieces)
            parser.feed(piece);
        parser.finish();
        return std::make_tuple(described(channels).join(u'\n').toStdString(), parser.entries(), parser.sawPlaylistMark());
    };
    for (const QString &text : texts) {
        const auto asUtf8 = read({text.toUtf8()});
        // The UTF-8 reading is the reference for the others. Were it empty, a parser that read
        // nothing from UTF-16 would match it and the test would prove nothing.
        ASSERT_FALSE(std::get<0>(asUtf8).empty()) << text.toStdString();
        for (const bool bigEndian : {false, true}) {
            const QByteArray body = utf16(text, bigEndian);
            for (qsizetype at = 0; at <= body.size(); ++at)
                ASSERT_EQ(read({body.first(at), body.sliced(at)}), asUtf8)
                    << text.toStdString() << " big endian " << bigEndian << " cut at " << at;
        }
    }
}

// After an "#EXTINF" line, a line that is no absolute address is a reference resolved against
// the playlist's own address, as a browser resolves a link; without one before it, only an
// absolute address makes a channel.
TEST(M3uParser, RelativeAddressesResolveAgainstThePlaylist)
{
    const QUrl base(QStringLiteral("http://cdn.example.net/lists/tv.m3u?token=1"));
    struct Case {
        const char *line;
        const char *stored; // none: no channel
    };
    // `../radio/name.mp3` climbs from `/lists/` to the root, `/live/1.ts` keeps only scheme and
    // host, and `//other.example.net/x.ts` keeps only the scheme. A blank in a resolved reference
    // is stored as `%20`. A dot is not enough to make a file name: `Film One (2020).mp4` is
    // accepted, while `Grand Final.Replay` and `Radio 104.6` are words.
    const Case cases[] = {
        {"stream/chunklist.m3u8", "http://cdn.example.net/lists/stream/chunklist.m3u8"},
        {"movie.m3u8", "http://cdn.example.net/lists/movie.m3u8"},
        {"./folder/index.m3u8", "http://cdn.example.net/lists/folder/index.m3u8"},
        {"../radio/name.mp3", "http://cdn.example.net/radio/name.mp3"},
        {"/live/1.ts", "http://cdn.example.net/live/1.ts"},
        {"//other.example.net/x.ts", "http://other.example.net/x.ts"},
        {"live/a b.ts", "http://cdn.example.net/lists/live/a%20b.ts"},
        {"https://abs.example.net/1.ts", "https://abs.example.net/1.ts"},
        {"//[ff02::1]:8080/x.ts", "http://[ff02::1]:8080/x.ts"},
        // A file served beside the list, named as a person names it.
        {"Film One (2020).mp4", "http://cdn.example.net/lists/Film%20One%20(2020).mp4"},
        {"1. Launch Base.mp3", "http://cdn.example.net/lists/1.%20Launch%20Base.mp3"},
        // Words, whatever their last dot is followed by.
        {"One HD", nullptr},
        {"Radio 104.6", nullptr},
        {"Grand Final.Replay", nullptr},
        // A placeholder, not a reference: brackets stand only around a host's address.
        {"[NO PUBLIC STREAM]", nullptr},
        // Absolute, so resolved to itself, and no address the player opens.
        {"pipe://ffmpeg -i https://x/master.m3u8 -f mpegts pipe:1", nullptr},
        {"file:///tv/x.ts", nullptr},
        {"C:\\TV\\x.ts", nullptr},
    };
    for (const Case &c : cases) {
        const QByteArray text = QByteArray("#EXTM3U\n#EXTINF:-1,T\n") + c.line + "\n";
        const QStringList expected =
            c.stored ? QStringList({QStringLiteral("T | ") + QString::fromUtf8(c.stored) + QStringLiteral(" | - | -")})
                     : QStringList();
        EXPECT_EQ(described(parseM3u(QString::fromUtf8(text), QStringLiteral("Unnamed"), base)), expected) << c.line;
        std::vector<ChannelPtr> channels;
        M3uByteParser parser(QStringLiteral("Unnamed"), [&](const ChannelPtr &ch) { channels.push_back(ch); });
        // Given before the first bytes, so that the base is known when the parser reaches the
        // first relative line.
        parser.setBase(base);
        parser.feed(text);
        parser.finish();
        EXPECT_EQ(described(channels), expected) << c.line << " (bytes)";
        // Without a pending "#EXTINF" a relative line makes no channel, so separators stay out.
        const QByteArray alone = QByteArray("#EXTM3U\n") + c.line + "\n";
        const bool absolute = QByteArray(c.line).startsWith("https://");
        EXPECT_EQ(parseM3u(QString::fromUtf8(alone), QStringLiteral("Unnamed"), base).size(), absolute ? 1u : 0u)
            << c.line;
    }
}

// Lines read as a person reads them: an address is an address whatever it carries, text that
// is no address never becomes one, and the title starts where the attributes end.
TEST(M3uParser, EntriesReadAsAPersonReadsThem)
{
    // Its folder, `/tv/`, is where the relative lines of the cases below end up.
    const QUrl base(QStringLiteral("http://lists.example.net/tv/list.m3u"));
    struct Case {
        const char *name;
        const char *text;
        QStringList channels;
    };
    const Case cases[] = {
        {"an address carrying quoted headers",
         "#EXTINF:-1 group-title=\"Films\",First\n"
         "http://198.51.100.7/a.m3u8|User-Agent=\"Mozilla/5.0\"\n"
         "http://198.51.100.7/b.m3u8\n",
         {"First | http://198.51.100.7/a.m3u8|User-Agent=\"Mozilla/5.0\" | - | Films",
          "http://198.51.100.7/b.m3u8 | http://198.51.100.7/b.m3u8 | - | -"}},
        {"a stray quote before an address",
         "#EXTINF:-1 tvg-id=\"\" tvg-name=\"\" tvg-logo=\"\" group-title=\"综合广播\" radio=\"true\",延边文艺生活广播\n"
         "\"https://satellitepull.cnr.cn/live/wxybwyshgb/playlist.m3u8\n",
         {"延边文艺生活广播 | https://satellitepull.cnr.cn/live/wxybwyshgb/playlist.m3u8 |  | 综合广播"}},
        {"a stray quote after an address", "#EXTINF:-1,Radio\nhttp://198.51.100.7/radio.mp3\"\n",
         {"Radio | http://198.51.100.7/radio.mp3 | - | -"}},
        {"the next entry glued to an address",
         "#EXTINF:-1 group-title=\"Cultura\",Xhunes TV\n"
         "https://tv91.hostingnuclear.com:19360/xhunestv/xhunestv.m3u8#EXTINF:-1 tvg-id=\"CiracuTV.ec@SD\" "
         "tvg-logo=\"https://i.imgur.com/mkf2TJ6.png\" group-title=\"Cultura\",Ciracu TV (720p) [Not 24/7]\n"
         "https://198.51.100.7/ciracu/index.m3u8\n",
         {"Xhunes TV | https://tv91.hostingnuclear.com:19360/xhunestv/xhunestv.m3u8 | - | Cultura",
          "Ciracu TV (720p) [Not 24/7] | https://198.51.100.7/ciracu/index.m3u8 | https://i.imgur.com/mkf2TJ6.png | "
          "Cultura"}},
        {"placeholders in place of an address",
         "#EXTINF:-1,Off air\n0.0.0.0\n#EXTINF:-1,Moved\nNo redirect found.\n#EXTINF:-1,On air\nhttp://198.51.100.7/1.ts\n",
         {"On air | http://198.51.100.7/1.ts | - | -"}},
        // Neither is it resolved as a reference.
        {"a separator entry named after its placeholder",
         "#EXTINF:-1 group-title=\"UHD\",---UHD | 4K Channels\n---UHD | 4K Channels\nhttp://198.51.100.7/1.ts\n",
         {"http://198.51.100.7/1.ts | http://198.51.100.7/1.ts | - | -"}},
        {"a title cut by a line break",
         "#EXTINF:-1 tvg-id=\"bbc1.uk\" group-title=\"News\",BBC\nOne HD\nhttp://198.51.100.7/live/u/p/1.ts\n",
         {"BBC One HD | http://198.51.100.7/live/u/p/1.ts | - | News"}},
        {"a comma before the next attribute",
         "#EXTINF:-1 tvg-logo=\"https://i.ibb.co/LNRd253/w9.png\" drm=\"ClearKey\", "
         "drmkey=\"e8ae44faa1e73658bfe725dec8204259:d90e4519b41352e2791370dfcc20406b\" group-title=\"2. |FR|🇫🇷 GÉNÉRALISTES "
         "📺📀\",W9\nhttp://198.51.100.7/w9.mpd\n",
         {"W9 | http://198.51.100.7/w9.mpd | https://i.ibb.co/LNRd253/w9.png | 2. |FR|🇫🇷 GÉNÉRALISTES 📺📀"}},
        {"a comma glued to the next attribute",
         "#EXTINF:-1 channel-number=\"349\" tvg-id=\"349\" tvg-name=\"重温经典\",group-title=\"数字\" zz-definition=\"HD\",重温经典\n"
         "http://198.51.100.7/349.ts\n",
         {"重温经典 | http://198.51.100.7/349.ts | - | 数字"}},
        {"files served beside the list",
         "#EXTINF:5400,Film One (2020)\nFilm One (2020).mp4\n#EXTINF:6000,Film Two\nFilm Two.mkv\n"
         "#EXTINF:7000,Film Three\nfilm-three.mp4\n#EXTINF:-1,Launch Base\n1. Launch Base.mp3\n"
         "#EXTINF:212,02 - Orbit.ogg\n02 - Orbit.ogg\n",
         {"Film One (2020) | http://lists.example.net/tv/Film%20One%20(2020).mp4 | - | -",
          "Film Two | http://lists.example.net/tv/Film%20Two.mkv | - | -",
          "Film Three | http://lists.example.net/tv/film-three.mp4 | - | -",
          "Launch Base | http://lists.example.net/tv/1.%20Launch%20Base.mp3 | - | -",
          "02 - Orbit.ogg | http://lists.example.net/tv/02%20-%20Orbit.ogg | - | -"}},
        {"the rest of a cut title, whatever it holds, before an address",
         "#EXTINF:-1 tvg-id=\"bbc1.uk\" group-title=\"News\",BBC One\nHD\nhttp://198.51.100.7/live/u/p/1.ts\n"
         "#EXTINF:-1 group-title=\"Sport\",Eurosport\n2\nhttp://198.51.100.7/live/u/p/2.ts\n"
         "#EXTINF:-1 group-title=\"Music\",Rock Classics\nAC/DC Live\nhttp://198.51.100.7/live/u/p/3.ts\n",
         {"BBC One HD | http://198.51.100.7/live/u/p/1.ts | - | News",
          "Eurosport 2 | http://198.51.100.7/live/u/p/2.ts | - | Sport",
          "Rock Classics AC/DC Live | http://198.51.100.7/live/u/p/3.ts | - | Music"}},
        // Not followed by an address, such a line is one; a file name is one even then.
        {"relative addresses without an address after them",
         "#EXTINF:-1,Cam\ncam/live\n#EXTINF:-1,Film\nfilm.mp4\nhttp://198.51.100.7/x.ts\n#EXTINF:-1,Last\nHD",
         {"Cam | http://lists.example.net/tv/cam/live | - | -", "Film | http://lists.example.net/tv/film.mp4 | - | -",
          "http://198.51.100.7/x.ts | http://198.51.100.7/x.ts | - | -", "Last | http://lists.example.net/tv/HD | - | -"}},
        {"a value cut inside its quote by a line break before an address",
         "#EXTINF:-1 tvg-id=\"a\" tvg-logo=\"\nhttp://logo.example/a.png\" group-title=\"News\",Chan A\n"
         "http://198.51.100.7/live/u/p/1.ts\n",
         {"Chan A | http://198.51.100.7/live/u/p/1.ts | http://logo.example/a.png | News"}},
        {"an #EXTINF pasted twice on its line",
         "#EXTINF:-1 tvg-logo=\"http://198.51.100.7/LETV.jpg\" group-title=\"5>乐视轮播台\", #EXTINF:-1 "
         "tvg-logo=\"http://198.51.100.7/LETV.jpg\" group-title=\"5>乐视轮播台\", 动物世界\n"
         "http://198.51.100.7/letv/1.m3u8\n",
         {"动物世界 | http://198.51.100.7/letv/1.m3u8 | http://198.51.100.7/LETV.jpg | 5>乐视轮播台"}},
        {"an attribute written after the title",
         "#EXTINF:-1,Jasmin TV  group-title=\"XXX Adultos\"\n"
         "http://109.71.162.112:1935/live/hd.jasminchannel.stream/playlist.m3u8\n"
         "#EXTINF:-1 group-title=\"Talk\",Late Show \"Live\"\nhttp://198.51.100.7/talk.ts\n",
         {"Jasmin TV | http://109.71.162.112:1935/live/hd.jasminchannel.stream/playlist.m3u8 | - | XXX Adultos",
          "Late Show \"Live\" | http://198.51.100.7/talk.ts | - | Talk"}},
    };
    const auto shown = [](const QStringList &channels) { return channels.join(QStringLiteral("\n")).toStdString(); };
    for (const Case &c : cases) {
        // The texts hold Chinese characters and emoji, so the byte cuts below also fall inside
        // characters of three and four bytes.
        const QByteArray bytes(c.text);
        EXPECT_EQ(shown(described(parseM3u(QString::fromUtf8(bytes), QStringLiteral("Unnamed"), base))), shown(c.channels))
            << c.name;
        // Streamed, split at every byte: the same channels.
        for (qsizetype at = 0; at <= bytes.size(); ++at) {
            std::vector<ChannelPtr> channels;
            M3uByteParser parser(QStringLiteral("Unnamed"), [&](const ChannelPtr &ch) { channels.push_back(ch); });
            parser.setBase(base);
            parser.feed(bytes.left(at));
            parser.feed(bytes.mid(at));
            parser.finish();
            if (described(channels) != c.channels) {
                ADD_FAILURE() << c.name << " split at " << at << ":\n" << shown(described(channels));
                // Ends only the cuts of this case. ASSERT_EQ would leave the whole test, and the
                // remaining cases would go unchecked.
                break;
            }
        }
    }
}

// What one entry may cost: a name or a group cut where it stops being one a person reads, an
// address longer than any real one refused (and still an entry), and a playlist of more
// distinct groups than the limit refused whole.
TEST(M3uParser, BoundsOfOneEntry)
{
    const QString emoji = QString::fromUcs4(U"\U0001F4FA");
    // The emoji takes two UTF-16 units and is placed so that the limit falls between them. With a
    // limit of 10, nine `n` would fill units 1 to 9 and the emoji units 10 and 11. A cut at 10
    // would leave half a character, so the name has to end after the nine `n`, one short of the
    // limit.
    const QString longName = QString(kMaxRecordTextChars - 1, u'n') + emoji + QStringLiteral("tail");
    const QString longAddress = QStringLiteral("http://h/") + QString(kMaxAddressChars, u'a');
    struct Case {
        const char *name;
        QString text;
        QStringList channels;
    };
    const Case cases[] = {
        {"a long name is cut, never inside a character", QStringLiteral("#EXTINF:-1,") + longName + QStringLiteral("\nhttp://a"),
         {QString(kMaxRecordTextChars - 1, u'n') + QStringLiteral(" | http://a | - | -")}},
        {"a long group is cut", QStringLiteral("#EXTINF:-1 group-title=\"") + longName + QStringLiteral("\",A\nhttp://a"),
         {QStringLiteral("A | http://a | - | ") + QString(kMaxRecordTextChars - 1, u'n')}},
        {"a long address is refused", QStringLiteral("#EXTINF:-1,A\n") + longAddress + QStringLiteral("\n#EXTINF:-1,B\nhttp://b"),
         {QStringLiteral("B | http://b | - | -")}},
        {"a long logo address is refused",
         QStringLiteral("#EXTINF:-1 tvg-logo=\"") + longAddress + QStringLiteral("\",A\nhttp://a\nhttp://b"),
         {QStringLiteral("http://b | http://b | - | -")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(described(parseM3u(c.text, QStringLiteral("Unnamed"))), c.channels) << c.name;

    std::vector<ChannelPtr> channels;
    // The last argument allows three distinct groups. A, B and C use it up, and the second A and B
    // are known already, so all five entries pass.
    M3uParser parser(QStringLiteral("Unnamed"), [&](const ChannelPtr &ch) { channels.push_back(ch); }, 3);
    for (const char *group : {"A", "B", "A", "C", "B"}) {
        parser.addLine(QStringLiteral("#EXTINF:-1 group-title=\"%1\",T").arg(QLatin1String(group)));
        parser.addLine(QStringLiteral("http://s"));
    }
    // Stands outside the EXPECT_THROW, so it has to pass. The fourth group is refused only when
    // its address completes the channel.
    parser.addLine(QStringLiteral("#EXTINF:-1 group-title=\"D\",T"));
    EXPECT_THROW(parser.addLine(QStringLiteral("http://s")), SourceTooLargeError);
    // The five channels were handed over before the error and are not taken back. A receiver that
    // wants the playlist refused whole has to drop them itself.
    EXPECT_EQ(channels.size(), 5u);
}

// Sets two readings of random lines against each other: the reference decodes all the bytes,
// splits the text and gives it line by line to M3uParser, while M3uByteParser gets the raw bytes.
// No channels are written down as expected, since it is the agreement of the two that is tested.
TEST(M3uParser, BytesParseLikeTheirDecodedLines)
{
    // Pieces that lines are made of: the patterns, separators, white space that is trimmed and
    // some that is not, and bytes that are not valid UTF-8 (lone lead bytes, stray continuation
    // bytes, cut sequences) next to the ASCII that the patterns look for.
    const char *pieces[] = {"#EXTINF:-1", "#EXTINF", "#", " tvg-logo=\"", "group-title=\"", "\"", ",", " ", "\t",
                            "\r", "\v", "\xC2\xA0", "\xC2\x85", "\xEF\xBB\xBF", "\xE2\x80\x8A", "\xE2\x80\x8B",
                            "\xE3\x80\x80", "\xE1\x9A\x80", "\xE2\x81\x9F", "\xFF", "\xC3", "\xA9", "\xE2\x80",
                            "\xF0\x9F\x98", "\xC3\xA9", "e\xCC\x81", "\xF0\x9F\x98\x80", "|", "\xE2\x80\x96", "a",
                            "http://x/1", "Sport", "\\", "\\\"", "udp://", "@", ":", "/", "[", "]", "\x7F", "---"};
    // Fixed seeds give the same lines and cuts in each run, so a failure can be repeated. The cuts
    // have a generator of their own, so drawing them does not shift the sequence that the lines
    // are made from.
    QRandomGenerator random(8);
    QRandomGenerator cuts(9);
    // The fields are parted by the control character 1F, because a visible mark such as `|` is
    // among the pieces and could stand in a title. A logo or group that is present is put in angle
    // brackets: an empty one reads `<>` and a missing one reads as nothing.
    const auto channelText = [](const ChannelPtr &c) {
        const auto opt = [](const std::optional<QString> &t) { return t ? QLatin1Char('<') + *t + QLatin1Char('>') : QString(); };
        return c->name() + QLatin1Char('\x1F') + c->url() + QLatin1Char('\x1F') + opt(c->logo()) + QLatin1Char('\x1F') +
               opt(c->category());
    };
    for (int round = 0; round < 3000; ++round) {
        QList<QByteArray> lines;
        // The upper bound is not included, so a round has one to four lines.
        for (int l = int(random.bounded(1, 5)); l > 0; --l) {
            QByteArray line;
            // Zero to seven pieces, so empty lines occur as well.
            for (int p = int(random.bounded(8)); p > 0; --p)
                line += pieces[random.bounded(int(std::size(pieces)))];
            lines.append(line);
        }
        QStringList decoded;
        M3uParser byText(QStringLiteral("Unnamed"), [&](const ChannelPtr &c) { decoded.append(channelText(c)); });
        // The reference splits the decoded text at LF, CR and CRLF.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        // `\r` is one of the pieces, so a line made above can hold more line ends or form a CRLF
        // with the LF that joins it to the next. The pattern tries CRLF before CR alone; in the
        // other order such a pair would split twice and leave an empty line between.
        for (const QString &line : QString::fromUtf8(lines.join('\n')).split(lineEnd))
            byText.addLine(line);
        QStringList streamed;
        M3uByteParser byBytes(QStringLiteral("Unnamed"), [&](const ChannelPtr &c) { streamed.append(channelText(c)); });
        const QByteArray body = lines.join('\n');
        byBytes.feed(body);
        byBytes.finish();
        // The doubled backslash shows the joins between lines as a visible `\n`, which keeps the
        // failing input on one line of the report.
        ASSERT_EQ(streamed, decoded) << lines.join("\\n").toStdString();
        // The same bytes in two pieces cut anywhere, even inside a character, read the same.
        QStringList cut;
        M3uByteParser byPieces(QStringLiteral("Unnamed"), [&](const ChannelPtr &c) { cut.append(channelText(c)); });
        // bounded() excludes its upper end, so one is added to allow a cut after the last byte:
        // ten bytes give 0 to 10. It also keeps the bound above zero when the body is empty.
        const qsizetype at = cuts.bounded(int(body.size()) + 1);
        byPieces.feed(body.first(at));
        byPieces.feed(body.sliced(at));
        byPieces.finish();
        ASSERT_EQ(cut, decoded) << lines.join("\\n").toStdString() << " cut at " << at;
    }
}

// Runs whole imports through the service against the test server and reads the stored rows back.
// GoogleTest builds a new object for each test, so routes, limits and the language set by one test
// do not reach the next.
class M3uImport : public CatalogueDbTest {
protected:
    QString link(const char *path) const { return server.url(path).toString(); }
    // Waits for the task to end, then returns its count or throws the error it failed with.
    // Without a target the import counts and stores nothing.
    qint64 import(const char *path, std::optional<CatalogueTarget> target = std::nullopt)
    {
        return runTask(service.importM3u(link(path), std::move(target)));
    }
    // Returns the bare message only for an error of the type asked for or one derived from it.
    // Another exception or a success gives a text of its own, so one comparison checks the type
    // and the message together.
    template <typename Error>
    QString failure(const char *path, std::optional<CatalogueTarget> target = std::nullopt)
    {
        try {
            import(path, std::move(target));
        } catch (const Error &e) {
            return e.message();
        } catch (const std::exception &e) {
            return QStringLiteral("other error: ") + QString::fromUtf8(e.what());
        }
        return QStringLiteral("no error");
    }

    // The count, or the message of the failure.
    std::string outcome(const char *path, std::optional<CatalogueTarget> target = std::nullopt)
    {
        // Only an AppError becomes text. Another exception passes through and fails the test.
        try {
            return std::to_string(import(path, std::move(target)));
        } catch (const AppError &e) {
            return e.message().toStdString();
        }
    }
    // Over the stored rows of "/stored", the answer at "/list" tested and written: these channels,
    // or, with none, the refusal and the stored rows kept.
    void expectListRead(const HttpAnswer &answer, const QStringList &channels, const QString &refusal,
                        const QStringList &stored)
    {
        // The caller must have set up `/stored` with exactly one channel. If this assertion fails
        // it leaves only this helper, and the calling test goes on with its next case.
        const CatalogueTarget target = CatalogueTarget::forChannels(QStringLiteral("p1"));
        ASSERT_EQ(import("/stored", target), 1);
        // Set again for each case, the new answer taking the place of the one before.
        server.route("GET", "/list", answer);
        // The link test counts; the refresh writes.
        const std::string count = (channels.isEmpty() ? refusal : QString::number(channels.size())).toStdString();
        EXPECT_EQ(outcome("/list"), count);
        EXPECT_EQ(outcome("/list", target), count);
        // `/stored` is imported afresh at the start of each call, so after a refusal its row has
        // to be there whatever the case before has written.
        const QStringList expected = channels.isEmpty() ? stored : channels;
        EXPECT_EQ(storedRows().join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
    // name | url | logo | category of the current generation, in file order.
    QStringList storedRows()
    {
        // Filtering by the current generation keeps rows of an unfinished or replaced import out.
        // The order comes from `pos`, as SQL promises none without ORDER BY.
        QStringList rows;
        for (const DbRow &row : db().query(QStringLiteral("SELECT name, url, logo, category FROM channels WHERE playlist = "
                                                          "'p1' AND gen = ? ORDER BY pos"),
                                           {currentGen(CatalogueKindDb::channels)}))
            rows.append(QStringList({row.text(QStringLiteral("name")), row.text(QStringLiteral("url")),
                                     row.optText(QStringLiteral("logo")).value_or(QStringLiteral("-")),
                                     row.optText(QStringLiteral("category")).value_or(QStringLiteral("-"))})
                            .join(QStringLiteral(" | ")));
        return rows;
    }

    HttpTestServer server;
    TestLanguage language;
    // Declared after `language`, whose address it is given. Members are destroyed in reverse
    // order, so the language is still there for as long as the service is.
    PlaylistService service{&language};
};

// The steps build on each other: counting and failing come first, while the table is still empty,
// then the write, then the failures that must leave its rows alone.
TEST_F(M3uImport, CountsWritesAndFails)
{
    const QByteArray list = "#EXTM3U\n#EXTINF:-1 group-title=\"News\",A\nhttp://a\n"
                            "#EXTINF:-1 group-title=\"News\",B\nhttp://b\nhttp://c\n";
    // Chunks this small end inside lines, so the parser gets pieces that are not whole lines from
    // the download too.
    server.route("GET", "/list.m3u", HttpAnswer::bytes(list, "audio/x-mpegurl").chunked({5, 11}));
    server.route("GET", "/empty", HttpAnswer::bytes(""));
    server.route("GET", "/page", HttpAnswer::bytes("<html>\n#nothing\n<a href=\"x\">\nhttp://a/1\n</html>\n", "text/html")
                                     .untilClose());

    EXPECT_EQ(import("/list.m3u"), 3);
    EXPECT_EQ(failure<NotASourceError>("/empty"), QStringLiteral("The answer is not a playlist."));
    EXPECT_EQ(failure<HttpStatusError>("/missing"), QStringLiteral("HTTP 404"));
    // Neither the count nor the failures have left a row in any generation.
    EXPECT_TRUE(rowsPerGen(CatalogueKindDb::channels).empty());

    const CatalogueTarget target = CatalogueTarget::forChannels(QStringLiteral("p1"));
    EXPECT_EQ(import("/list.m3u", target), 3);
    EXPECT_EQ(currentNames(CatalogueKindDb::channels), QStringList({"A", "B", "http://c"}));
    // Taken after the successful write. An import that replaced the list would move the playlist
    // to another generation, so an unchanged number after a failure shows that the old list is
    // still the current one.
    const qint64 gen = currentGen(CatalogueKindDb::channels);
    EXPECT_EQ(db().queryInteger(QStringLiteral("SELECT count(*) FROM channels WHERE category = 'News'")), 2);

    // A failed refresh keeps what was there.
    EXPECT_EQ(failure<HttpStatusError>("/missing", target), QStringLiteral("HTTP 404"));
    EXPECT_EQ(currentGen(CatalogueKindDb::channels), gen);
    // Not a playlist (no header, no entry), though one of its lines is an address: it fails
    // and the channels stay.
    EXPECT_EQ(failure<FormatError>("/page", target), QStringLiteral("The answer is not a playlist."));
    EXPECT_EQ(currentGen(CatalogueKindDb::channels), gen);
    EXPECT_EQ(currentNames(CatalogueKindDb::channels), QStringList({"A", "B", "http://c"}));
}

// Covers three answers that would otherwise hold the import up: a body that goes on and on, a line
// that does not end, and a server that falls silent. The first and the last end with an error of
// their own; the line is skipped.
TEST_F(M3uImport, LimitsEndEndlessAndStalledAnswers)
{
    // Tiny against the body of 1 GiB at `/stream.ts`, which means that the download has to stop
    // long before the end.
    service.m3uLimits.maxBodyBytes = 100'000;
    service.m3uLimits.maxLineBytes = 1000;
    service.m3uLimits.receiveTimeoutMs = 200;
    // A body of 1 GiB, made as it is sent.
    server.route("GET", "/stream.ts", repeatingBody(qint64(1) << 30, {}, "http://x/1\n"));
    server.route("GET", "/one-line", HttpAnswer::bytes(QByteArray(5000, 'x')).chunked({300}));
    const QByteArray list = "#EXTINF:-1,A\nhttp://a\n#EXTINF:-1,B\nhttp://b\n";
    server.route("GET", "/stall", HttpAnswer::bytes(list).stallAfter(20));

    EXPECT_EQ(failure<SourceTooLargeError>("/stream.ts"), QStringLiteral("The playlist is too large."));
    // Skipped; nothing else in it says it is a playlist.
    EXPECT_EQ(failure<NotASourceError>("/one-line"), QStringLiteral("The answer is not a playlist."));
    EXPECT_EQ(failure<HttpTimeoutError>("/stall", CatalogueTarget::forChannels(QStringLiteral("p1"))),
              QStringLiteral("The server did not answer in time."));
    // The stalled import had a target, so this also shows that it stored nothing.
    EXPECT_TRUE(rowsPerGen(CatalogueKindDb::channels).empty());
}

// A playlist with entries of which none makes a channel fails and keeps the channels stored
// before; one without any entry is an empty playlist.
TEST_F(M3uImport, EntriesOfWhichNoneMakesAChannelFail)
{
    const CatalogueTarget target = CatalogueTarget::forChannels(QStringLiteral("p1"));
    server.route("GET", "/good", HttpAnswer::bytes("#EXTM3U\n#EXTINF:-1,A\nhttp://a\n"));
    ASSERT_EQ(import("/good", target), 1);
    const qint64 gen = currentGen(CatalogueKindDb::channels);
    struct Case {
        const char *name;
        QByteArray body;
        // The count as text, or the message of the refusal.
        QString result;
    };
    // What counts is the entries, not the lines. Two "#EXTINF" lines without an address are two
    // entries and lead to a refusal. Separator lines with no "#EXTINF" before them are none, so
    // such a list is accepted with 0 channels. The message has a form of its own for a single
    // entry.
    const Case cases[] = {
        {"commands for a pipe",
         "#EXTM3U\n#EXTINF:-1,Das Erste\npipe://ffmpeg -i https://x/1.m3u8 pipe:1\n#EXTINF:-1,ZDF\npipe://ffmpeg -i "
         "https://x/2.m3u8 pipe:1\n",
         QStringLiteral("None of the playlist's 2 entries has a stream address the player can open.")},
        {"one local file", "#EXTM3U\n#EXTINF:-1,Song\nfile:///music/song.mp3\n",
         QStringLiteral("The playlist's one entry has no stream address the player can open.")},
        {"entries without an address", "#EXTINF:-1,A\n#EXTINF:-1,B\n",
         QStringLiteral("None of the playlist's 2 entries has a stream address the player can open.")},
        {"a header alone", "#EXTM3U\n", QStringLiteral("0")},
        {"separators alone", "#EXTM3U\n=====news=====\n---UHD---\n", QStringLiteral("0")},
    };
    // The refusals have to run before the lists accepted as empty. An accepted list takes the
    // place of the stored one, and after it the checks for `gen` and for the channel A would no
    // longer hold.
    for (const Case &c : cases) {
        server.route("GET", "/list", HttpAnswer::bytes(c.body));
        QString result;
        // Only NothingUsableError is expected here. Other exceptions leave the test and fail it.
        try {
            result = QString::number(import("/list", target));
        } catch (const NothingUsableError &e) {
            EXPECT_EQ(e.kind(), SourceKind::playlist);
            result = e.message();
            EXPECT_EQ(currentGen(CatalogueKindDb::channels), gen) << c.name;
            EXPECT_EQ(currentNames(CatalogueKindDb::channels), QStringList({"A"})) << c.name;
        }
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// Relative addresses resolve against the address that answered, after redirects.
TEST_F(M3uImport, RelativeAddressesResolveAgainstTheFinalAddress)
{
    // The two addresses give different results. Against `/old.m3u`, the reference
    // `stream/chunklist.m3u8` would become `/stream/chunklist.m3u8`; against the final
    // `/lists/new/tv.m3u` it becomes `/lists/new/stream/chunklist.m3u8`, and `../up.m3u8` becomes
    // `/lists/up.m3u8`.
    server.route("GET", "/old.m3u", HttpAnswer::status(302).withHeader("Location", "/lists/new/tv.m3u"));
    server.route("GET", "/lists/new/tv.m3u",
                 HttpAnswer::bytes("#EXTM3U\n#EXTINF:-1,Chunks\nstream/chunklist.m3u8\n#EXTINF:-1,Up\n../up.m3u8\n"
                                   "separator\nhttp://abs/1.ts\n"));
    const CatalogueTarget target = CatalogueTarget::forChannels(QStringLiteral("p1"));
    // `separator` makes no fourth channel: the entry before it already has its address, so no
    // "#EXTINF" is pending for a relative line.
    EXPECT_EQ(import("/old.m3u", target), 3);
    QStringList urls;
    for (const DbRow &row : db().query(QStringLiteral("SELECT url FROM channels WHERE playlist = 'p1' AND gen = ? ORDER BY pos"),
                                       {currentGen(CatalogueKindDb::channels)}))
        urls.append(row.text(QStringLiteral("url")));
    // Ends with a slash, so the expected paths below start without one.
    const QString root = server.url("/").toString();
    EXPECT_EQ(urls, QStringList({root + QStringLiteral("lists/new/stream/chunklist.m3u8"), root + QStringLiteral("lists/up.m3u8"),
                                 QStringLiteral("http://abs/1.ts")}));
}

// A missing title and a blank one alike.
// An "#EXTINF" line that line breaks cut inside a value is one channel at the entry's own
// address, with the logo, group and title of the whole line; the pieces make no channel of
// their own, wherever the playlist lives.
TEST_F(M3uImport, AnEntryCutByLineBreaksIsOneChannelAtItsAddress)
{
    server.route("GET", "/lists/tv.m3u",
                 HttpAnswer::bytes("#EXTM3U\n"
                                   "#EXTINF:-1 tvg-id=\"band.br\" tvg-logo=\"http://logos.example/band.png\n"
                                   "\" group-title=\"CANAIS\", BAND\n"
                                   "http://tv.example/live/band.ts\n"
                                   "#EXTINF:-1 tvg-logo=\"http://logos.example/\n"
                                   "globo.png\" group-title=\"CANAIS\n"
                                   "\",Globo\n"
                                   "http://tv.example/live/globo.ts\n"
                                   "#EXTINF:-1 group-title=\"News\",Record\n"
                                   "http://tv.example/live/record.ts\n"));
    const CatalogueTarget target = CatalogueTarget::forChannels(QStringLiteral("p1"));
    EXPECT_EQ(import("/lists/tv.m3u", target), 3);
    EXPECT_EQ(storedRows(), QStringList({"BAND | http://tv.example/live/band.ts | http://logos.example/band.png | CANAIS",
                                 "Globo | http://tv.example/live/globo.ts | http://logos.example/globo.png | CANAIS",
                                 "Record | http://tv.example/live/record.ts | - | News"}));
}

// Only a stream's own playlist, its segments or its variants, is a single stream: it is refused
// and the stored channels stay. A channel list is imported whatever other tags it carries.
TEST_F(M3uImport, OnlyAStreamsOwnPlaylistIsASingleStream)
{
    const CatalogueTarget target = CatalogueTarget::forChannels(QStringLiteral("p1"));
    server.route("GET", "/stored", HttpAnswer::bytes("#EXTM3U\n#EXTINF:-1,Stored\nhttp://198.51.100.7/stored.ts\n"));
    const QStringList stored({"Stored | http://198.51.100.7/stored.ts | - | -"});
    struct Case {
        const char *name;
        QByteArray body;
        QStringList channels; // none: a single stream
    };
    // A target duration or an end tag does not settle the matter, as both stand in lists that are
    // accepted. Where the same target duration leads to a refusal, the "#EXTINF" lines have no
    // title and no channel attributes. `#EXT-X-STREAM-INF` stands only in refused cases, with
    // absolute variants as well as relative ones.
    const Case cases[] = {
        {"a channel list with a target duration in its header",
         "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:-1 group-title=\"News\",A\nhttp://198.51.100.7/a.ts\n"
         "#EXTINF:-1 group-title=\"News\",B\nhttp://198.51.100.7/b.ts\n",
         {"A | http://198.51.100.7/a.ts | - | News", "B | http://198.51.100.7/b.ts | - | News"}},
        {"a channel list with an end tag at its end",
         "#EXTM3U\n#EXTINF:0,A\nhttp://198.51.100.7/a.ts\n#EXTINF:0,B\nhttp://198.51.100.7/b.ts\n#EXT-X-ENDLIST\n",
         {"A | http://198.51.100.7/a.ts | - | -", "B | http://198.51.100.7/b.ts | - | -"}},
        {"entries of a duration with channel attributes",
         "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10 tvg-id=\"a.tv\",A\nhttp://198.51.100.7/a.ts\n#EXT-X-ENDLIST\n",
         {"A | http://198.51.100.7/a.ts | - | -"}},
        {"a master playlist of absolute variants",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nhttps://cdn.example.net/hls_720.m3u8\n"
         "#EXT-X-STREAM-INF:BANDWIDTH=400000\nhttps://cdn.example.net/hls_360.m3u8\n",
         {}},
        {"a master playlist of relative variants",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlow/index.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=1600000\nhigh/index.m3u8\n",
         {}},
        {"a radio list with a stray target duration",
         "#EXT-X-TARGETDURATION:10\n#EXTINF:10,Radio One\nhttp://198.51.100.7/radio/one.mp3\n"
         "#EXTINF:10,Radio Two\nhttp://198.51.100.7/radio/two.aac\n",
         {"Radio One | http://198.51.100.7/radio/one.mp3 | - | -", "Radio Two | http://198.51.100.7/radio/two.aac | - | -"}},
        {"a film list with an end tag",
         "#EXTM3U\n#EXTINF:5400,Film One (2020)\nhttp://198.51.100.7/movie/u/p/101.mkv\n"
         "#EXTINF:6000,Film Two\nhttp://198.51.100.7/movie/u/p/102.mkv\n#EXT-X-ENDLIST\n",
         {"Film One (2020) | http://198.51.100.7/movie/u/p/101.mkv | - | -",
          "Film Two | http://198.51.100.7/movie/u/p/102.mkv | - | -"}},
        {"a stream's segments",
         "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\nseg-1.ts\n#EXTINF:10.0,\nhttps://cdn.example.net/seg-2.ts\n",
         {}},
    };
    const QString single = QStringLiteral("The link is a single stream, not a list of channels.");
    for (const Case &c : cases) {
        // Adds the case's name to failures raised inside expectListRead(), whose own messages do
        // not tell which case is running.
        SCOPED_TRACE(c.name);
        // Accepted and refused cases are sent with the same content type, so the decision has to
        // come from the body.
        expectListRead(HttpAnswer::bytes(c.body, "application/vnd.apple.mpegurl"), c.channels, single, stored);
    }
}

// A body without a header or an entry whose every line, blanks and comments aside, is a stream
// address is a list of channels named by their addresses. Any other such body is refused and
// the stored channels stay.
TEST_F(M3uImport, APlainListOfStreamAddressesIsAPlaylist)
{
    server.route("GET", "/stored", HttpAnswer::bytes("#EXTM3U\n#EXTINF:-1,Stored\nhttp://198.51.100.7/stored.ts\n"));
    const QStringList stored({"Stored | http://198.51.100.7/stored.ts | - | -"});
    // Puts the lines with 2000 repeated letters over the limit, while the others stay far below
    // it.
    service.m3uLimits.maxLineBytes = 1000;
    struct Case {
        const char *name;
        QByteArray body;
        QStringList channels; // none: refused
    };
    const Case cases[] = {
        {"addresses one a line, with a blank line and a comment",
         "http://streaming.karolina.rs/karolina.mp3\r\n\r\n# Radio\r\nhttps://198.51.100.7/live/two.m3u8\r\n"
         "  udp://@239.1.1.1:1234  \r\nrtmp://198.51.100.7/live/four",
         {"http://streaming.karolina.rs/karolina.mp3 | http://streaming.karolina.rs/karolina.mp3 | - | -",
          "https://198.51.100.7/live/two.m3u8 | https://198.51.100.7/live/two.m3u8 | - | -",
          "udp://@239.1.1.1:1234 | udp://@239.1.1.1:1234 | - | -",
          "rtmp://198.51.100.7/live/four | rtmp://198.51.100.7/live/four | - | -"}},
        {"an HTML page", "<!DOCTYPE html>\n<html>\n<a href=\"http://198.51.100.7/a.ts\">\nhttp://198.51.100.7/a.ts\n</html>\n", {}},
        {"a JSON answer", "[\n\"http://198.51.100.7/a.ts\",\n\"http://198.51.100.7/b.ts\"\n]\n", {}},
        {"an address among words", "Service unavailable\nhttp://198.51.100.7/a.ts\nTry again later\n", {}},
        {"file paths", "C:\\Music\\01 Song.mp3\nmusic/02 Song.mp3\n", {}},
        {"comments and blank lines alone", "# nothing yet\n\n   \n", {}},
        // Of a line too long to read only its start is known, and tells.
        {"an address too long to read among addresses",
         "http://198.51.100.7/a.ts\nhttp://198.51.100.7/" + QByteArray(2000, 'b') + "\nhttp://198.51.100.7/c.ts\n",
         {"http://198.51.100.7/a.ts | http://198.51.100.7/a.ts | - | -",
          "http://198.51.100.7/c.ts | http://198.51.100.7/c.ts | - | -"}},
        {"words too long to read among addresses",
         "http://198.51.100.7/a.ts\n" + QByteArray(2000, 'w') + "\nhttp://198.51.100.7/c.ts\n", {}},
    };
    const QString refused = QStringLiteral("The answer is not a playlist.");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With chunks of 7 bytes even the start of an over-long line arrives in several pieces and
        // has to be put together before it can be judged.
        expectListRead(HttpAnswer::bytes(c.body, "text/plain").chunked({7}), c.channels, refused, stored);
    }
}

// A playlist saved as UTF-16, in either byte order, imports as the same list saved as UTF-8,
// whatever its chunks cut; an endless one still ends at the body limit.
TEST_F(M3uImport, APlaylistSavedAsUtf16Imports)
{
    const CatalogueTarget target = CatalogueTarget::forChannels(QStringLiteral("p1"));
    const QString text = QStringLiteral("#EXTM3U\r\n#EXTINF:-1 ,CCTV1\r\nrtp://239.252.220.63:5140\r\n"
                                        "#EXTINF:-1 tvg-logo=\"http://198.51.100.7/cctv2.png\" group-title=\"央视\",CCTV2 \U0001F4FA\r\n"
                                        "rtp://239.252.220.64:5140\r\n");
    const QStringList rows({"CCTV1 | rtp://239.252.220.63:5140 | - | -",
                            QStringLiteral("CCTV2 \U0001F4FA | rtp://239.252.220.64:5140 | http://198.51.100.7/cctv2.png | 央视")});
    for (const bool bigEndian : {false, true}) {
        // Odd sizes end chunks inside two-byte units. The first chunk holds the mark and one byte
        // of the first character.
        server.route("GET", "/list.m3u", HttpAnswer::bytes(utf16(text, bigEndian), "audio/x-mpegurl").chunked({3, 7}));
        EXPECT_EQ(outcome("/list.m3u"), "2") << "big endian " << bigEndian;
        EXPECT_EQ(outcome("/list.m3u", target), "2") << "big endian " << bigEndian;
        EXPECT_EQ(storedRows().join(u'\n').toStdString(), rows.join(u'\n').toStdString()) << "big endian " << bigEndian;
    }
    service.m3uLimits.maxBodyBytes = 100'000;
    // utf16() puts a mark in front of its text, and sliced(2) takes it off again. The mark belongs
    // only at the start of the body, where the route below adds it once; repeated, it would stand
    // before each "#EXTINF".
    const QByteArray entry = utf16(QStringLiteral("#EXTINF:-1,C\r\nhttp://s/1\r\n"), false).sliced(2);
    server.route("GET", "/endless", repeatingBody(qint64(1) << 30, "\xFF\xFE", entry));
    EXPECT_EQ(failure<SourceTooLargeError>("/endless", target), QStringLiteral("The playlist is too large."));
    // The failed import leaves the rows of the last successful one, which are the same for both
    // byte orders.
    EXPECT_EQ(storedRows().join(u'\n').toStdString(), rows.join(u'\n').toStdString());
}

// Files served beside the list, named with blanks as a person names them, are its channels.
TEST_F(M3uImport, FilesBesideTheListAreItsChannels)
{
    server.route("GET", "/music/list.m3u",
                 HttpAnswer::bytes("#EXTM3U\n#EXTINF:-1,Launch Base\n1. Launch Base.mp3\n#EXTINF:-1,Second Song\n"
                                   "2. Second Song.flac\n"));
    EXPECT_EQ(outcome("/music/list.m3u", CatalogueTarget::forChannels(QStringLiteral("p1"))), "2");
    // Ends with a slash, so the file names can follow directly. Their blanks are stored as `%20`.
    const QString folder = server.url("/music/").toString();
    EXPECT_EQ(storedRows().join(u'\n').toStdString(),
              ("Launch Base | " + folder + "1.%20Launch%20Base.mp3 | - | -\nSecond Song | " + folder +
               "2.%20Second%20Song.flac | - | -")
                  .toStdString());
}

TEST_F(M3uImport, DefaultNameFollowsTheLanguage)
{
    // The three ways for a title to be missing: no comma, nothing after the comma, and only a
    // blank after it.
    server.route("GET", "/list", HttpAnswer::bytes("#EXTINF:-1\nhttp://a\n#EXTINF:-1,\nhttp://b\n#EXTINF:-1, \nhttp://c\n"));
    const CatalogueTarget target = CatalogueTarget::forChannels(QStringLiteral("p1"));
    // The default name is stored with the rows, so the same list has to be imported again before
    // the other language shows.
    language.french = true;
    import("/list", target);
    EXPECT_EQ(currentNames(CatalogueKindDb::channels), QStringList({"Sans nom", "Sans nom", "Sans nom"}));
    language.french = false;
    import("/list", target);
    EXPECT_EQ(currentNames(CatalogueKindDb::channels), QStringList({"Unnamed", "Unnamed", "Unnamed"}));
    // Without a language the texts are English.
    language.french = true;
    // Built without a language, so the fixture's, which is set to French again, must have no
    // effect on it.
    PlaylistService english;
    runTask(english.importM3u(link("/list"), target));
    EXPECT_EQ(currentNames(CatalogueKindDb::channels), QStringList({"Unnamed", "Unnamed", "Unnamed"}));
}

// Uses a gate rather than a delay to order the threads: the answer is held back, the language is
// changed, then the answer is let go. The change thus falls after the start of the import and
// before its data arrives, whatever the speed of the machine.
TEST_F(M3uImport, TheDefaultNameIsChosenWhenTheImportStarts)
{
    HttpGate gate;
    server.route("GET", "/list", HttpAnswer::bytes("#EXTINF:-1\nhttp://a\n").heldBy(gate));
    language.french = true;
    PendingTask<qint64> running(service.importM3u(link("/list"), CatalogueTarget::forChannels(QStringLiteral("p1"))));
    // Once the request has reached the server, the import is known to be under way. Without this
    // wait the change could come before the download had begun.
    ASSERT_TRUE(server.waitForRequests("/list", 1));
    // Changed while the worker downloads: the import keeps the name it started with.
    language.french = false;
    gate.release();
    ASSERT_TRUE(running.wait());
    EXPECT_EQ(running.result(), 1);
    EXPECT_EQ(currentNames(CatalogueKindDb::channels), QStringList({"Sans nom"}));
    // The name has to be handed to the worker when the import starts. A worker that asked the
    // language itself would be counted here.
    EXPECT_EQ(language.offThreadAsks, 0);
}

namespace {

QByteArray numberedList(int channels)
{
    QByteArray list = "#EXTM3U\n";
    for (int i = 0; i < channels; ++i)
        list += "#EXTINF:-1 group-title=\"G" + QByteArray::number(i % 7) + "\",C" + QByteArray::number(i) +
                "\nhttp://s/" + QByteArray::number(i) + "\n";
    return list;
}

} // namespace

// Positions have to run on from 0 to 4499 over the whole list; a count that began again with each
// batch would show up here as repeated positions.
TEST_F(M3uImport, ManyBatchesLandInFileOrder)
{
    // Chunks of 777 bytes do not match the length of the entries, so they end at changing places
    // within them.
    server.route("GET", "/big", HttpAnswer::bytes(numberedList(4500)).chunked({777}));
    const CatalogueTarget target = CatalogueTarget::forChannels(QStringLiteral("p1"));
    EXPECT_EQ(import("/big", target), 4500);
    const std::vector<DbRow> rows = db().query(
        QStringLiteral("SELECT pos, name, url, category FROM channels WHERE playlist = 'p1' AND gen = ? ORDER BY pos"),
        {currentGen(CatalogueKindDb::channels)});
    // Must stop the test on a wrong size, since the loop reads rows by index and would run past
    // the end of a shorter result.
    ASSERT_EQ(rows.size(), 4500u);
    for (int i = 0; i < 4500; ++i) {
        ASSERT_EQ(rows[i].integer(QStringLiteral("pos")), i);
        ASSERT_EQ(rows[i].text(QStringLiteral("name")), QStringLiteral("C%1").arg(i));
        ASSERT_EQ(rows[i].text(QStringLiteral("url")), QStringLiteral("http://s/%1").arg(i));
        ASSERT_EQ(rows[i].text(QStringLiteral("category")), QStringLiteral("G%1").arg(i % 7));
    }
}

// Lets an import fail once through the network and once through the database, both times after
// rows of a new generation have been written, and expects the old list back in place with nothing
// left over.
TEST_F(M3uImport, AFailureAfterSomeBatchesKeepsTheOldGeneration)
{
    const CatalogueTarget target = CatalogueTarget::forChannels(QStringLiteral("p1"));
    server.route("GET", "/small", HttpAnswer::bytes(numberedList(3)));
    ASSERT_EQ(import("/small", target), 3);
    const qint64 gen = currentGen(CatalogueKindDb::channels);

    // Cut after about 4,000 channels: two batches are written by then.
    const QByteArray big = numberedList(5000);
    // Four fifths of the bytes, reckoned in whole numbers by multiplying first. The entries are of
    // nearly equal length, so about the same share of the channels has arrived.
    server.route("GET", "/cut", HttpAnswer::bytes(big).chunked({4096}).abortAfter(big.size() * 4 / 5));
    EXPECT_EQ(failure<HttpConnectionError>("/cut", target), QStringLiteral("The server closed the connection."));
    EXPECT_EQ(currentGen(CatalogueKindDb::channels), gen);
    // Compares all the rows in the table, not just those of the current generation. The batches
    // written before the failure must be gone, not merely hidden behind the old generation number.
    EXPECT_EQ(rowsPerGen(CatalogueKindDb::channels), (std::map<qint64, qint64>{{gen, 3}}));

    // The database refuses a row of the second batch: the failure reaches the caller.
    db().exec(QStringLiteral("CREATE TRIGGER refuse AFTER INSERT ON channels WHEN NEW.pos = 2500 "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // It stops the download too, long before this endless list would grow over the limit.
    service.m3uLimits.maxBodyBytes = 64 << 20;
    // One entry is 24 bytes long, so position 2500 is reached after about 60,000 bytes. The limit
    // of 64 MiB is more than a thousand times that, which leaves the refused row as the reason for
    // the end.
    server.route("GET", "/endless", repeatingBody(qint64(1) << 30, {}, "#EXTINF:-1,C\nhttp://s/1\n"));
    // A download that went on after the refused row would run into the body limit instead, so the
    // type of the error also shows which of the two ended the import.
    EXPECT_EQ(failure<DatabaseError>("/endless", target), QStringLiteral("refused"));
    EXPECT_EQ(currentGen(CatalogueKindDb::channels), gen);
    // RAISE(ABORT) in SQLite undoes only the statement that failed. The rows of the earlier batch
    // are gone because the import as a whole leaves nothing behind.
    EXPECT_EQ(rowsPerGen(CatalogueKindDb::channels), (std::map<qint64, qint64>{{gen, 3}}));
}

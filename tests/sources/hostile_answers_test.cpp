// A good catalogue (or guide) is stored, then each hostile or broken answer is imported over it
// and the stored data read back: a failure keeps the old data, a skip keeps the rest, and
// neither memory nor disk grows without bound. Limits are shortened so every case ends fast.

#include "base/workers.h"
#include "catalogue/guide_store.h"
#include "source_test_support.h"
#include "sources/catalogue_downloads.h"
#include "sources/guide_import.h"
#include "sources/m3u.h"
#include "catalogue/text.h"
#include "support/hostile_answers.h"

#include <QDateTime>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <functional>

using namespace telvora;
using namespace telvora::test;

namespace {

// Chooses the import that runImport starts and the table that stored() reads back. The first two
// both write the channels catalogue of playlist p1, so they share one set of old names.
enum class Source { m3u, live, guide };

// Around the real now, where the guide import puts its window.
QByteArray xmltvTime(qint64 minutesFromNow, const QByteArray &offset = " +0000")
{
    // The digits are UTC and the offset is only appended, not applied to them, so " +9999" yields
    // the same digits with a zone no reader can use. The layout is fixed: the month sits at index
    // 4 and the hour at index 8, which the out-of-range case overwrites in place.
    return QDateTime::currentDateTimeUtc().addSecs(minutesFromNow * 60).toString(QStringLiteral("yyyyMMddhhmmss"))
               .toLatin1() +
           offset;
}

// The channel is fixed to "a", the id SetUp stores the old programme under. Nothing is escaped, so
// a case can bend the finished text with a plain replace.
QByteArray programme(const QByteArray &start, const QByteArray &stop, const QByteArray &title)
{
    return "<programme start=\"" + start + "\" stop=\"" + stop + "\" channel=\"a\"><title>" + title +
           "</title></programme>\n";
}

// One programme that began ten minutes ago and ends in twenty, so it is on the air at import time
// and its absence afterwards can't be put down to the time window.
QByteArray goodGuide()
{
    return "<tv>" + programme(xmltvTime(-10), xmltvTime(20), "New") + "</tv>";
}

QByteArray liveItem(int i, const QByteArray &name)
{
    return R"({"stream_id":)" + QByteArray::number(i) + R"(,"name":")" + name + R"(","category_id":"1"})";
}

// The names run from "New 0" to "New n-1", the list that numbered("New", n) builds for the
// comparison.
QByteArray liveItems(int n)
{
    return jsonList(n, [](int i) { return liveItem(i, "New " + QByteArray::number(i)); });
}

const QByteArray kCategories = R"([{"category_id":"1","category_name":"News"}])";

// Writes an #EXTINF line and an address for each entry; with the default prefix the names equal
// numbered("New", n).
QByteArray playlist(int n, const QByteArray &prefix = "New")
{
    QByteArray body = "#EXTM3U\n";
    for (int i = 0; i < n; ++i)
        body += "#EXTINF:-1," + prefix + ' ' + QByteArray::number(i) + "\nhttp://h/" + QByteArray::number(i) + "\n";
    return body;
}

// The expected names in stored order. The default skip of -1 matches no index; numbered("New",
// 1000, 500) gives 999 names, from "New 499" straight to "New 501".
QStringList numbered(const QString &prefix, int n, int skip = -1)
{
    QStringList names;
    for (int i = 0; i < n; ++i) {
        if (i != skip)
            names.append(prefix + QLatin1Char(' ') + QString::number(i));
    }
    return names;
}

// The channels SetUp stores. A channel import that fails must leave exactly these three, in this
// order; the guide's counterpart is the single title "Old".
const QStringList kOld = {QStringLiteral("Old 0"), QStringLiteral("Old 1"), QStringLiteral("Old 2")};

// One row of the table. The answers are given as a function because the server and the panel
// belong to the fixture and don't exist yet when the table is built.
struct Case {
    const char *name;
    Source source;
    // The answers: the playlist at /list, the panel's actions, or the guide at /xmltv.php.
    std::function<void(HttpTestServer &, FakePanel &)> serve;
    // Compared as the whole text, so a message reworded in an import has to be changed here too.
    QString error;      // "no error" for an import that succeeds
    QStringList stored; // the names (titles for the guide) read back afterwards
};

// GoogleTest prints the parameter of a failed case through this; without it the report would show
// the raw bytes of the struct.
std::ostream &operator<<(std::ostream &out, const Case &c)
{
    return out << c.name;
}

// The login, under the empty action, is good in every live case, so an error has to come from one
// of the two lists passed in.
void servePanel(FakePanel &panel, const HttpAnswer &categories, const HttpAnswer &items)
{
    panel.on(QString(), loginAnswer());
    panel.on(QStringLiteral("get_live_categories"), categories);
    panel.on(QStringLiteral("get_live_streams"), items);
}

// Built during static initialisation, after kOld and kCategories above, whose values it copies or
// uses; moving those below the table would break that order. Guide times are computed inside the
// functions, so they are fresh when the case runs and not fixed at program start.
const Case kCases[] = {
    // Sent as fast as the server can, without a length, against a limit of 8 MiB.
    {"endless categories", Source::live,
     [](HttpTestServer &, FakePanel &panel) {
         // The items answer is good on purpose: if the import went on past the broken categories,
         // three "New" channels would replace the old ones and the read-back would show it.
         servePanel(panel, endlessAnswer("[", R"({"category_id":"1","category_name":"News"},)", "application/json"),
                    HttpAnswer::json(liveItems(3)));
     },
     QStringLiteral("The answer is too large."), kOld},
    {"endless items", Source::live,
     [](HttpTestServer &, FakePanel &panel) {
         // The entry count has to stop this before the size does: an item is 45 bytes with its
         // comma, so 20,000 of them are about 900 KB, far below 8 MiB. All have the same
         // stream_id, so repeats count towards the limit as well.
         servePanel(panel, HttpAnswer::json(kCategories), endlessAnswer("[", liveItem(1, "x") + ",", "application/json"));
     },
     QStringLiteral("The catalogue has too many entries."), kOld},
    {"endless valid playlist", Source::m3u,
     [](HttpTestServer &server, FakePanel &) {
         // A repeat is 24 bytes, so maxItems is passed after about 480 KB and the error names the
         // channels and not the size.
         server.route("GET", "/list", endlessAnswer("#EXTM3U\n", "#EXTINF:-1,X\nhttp://h/x\n", "audio/x-mpegurl"));
     },
     QStringLiteral("The playlist has too many channels."), kOld},
    {"endless guide", Source::guide,
     [](HttpTestServer &server, FakePanel &) {
         // The guide import gets no entry limit from runImport. The repeated programme lies inside
         // the window, so what the import holds grows until maxHeldBytes of 1 MiB ends it.
         server.route("GET", "/xmltv.php",
                      endlessAnswer("<tv>", programme(xmltvTime(-10), xmltvTime(20), "Loop"), "application/xml"));
     },
     QStringLiteral("The programme guide is too large."), {QStringLiteral("Old")}},
    {"a playlist that trickles", Source::m3u,
     [](HttpTestServer &server, FakePanel &) { server.route("GET", "/list", trickleAnswer(playlist(50), 1, 40)); },
     QStringLiteral("The server sends too slowly."), kOld},
    {"items that trickle", Source::live,
     [](HttpTestServer &, FakePanel &panel) {
         // The categories arrive whole and only the items are slow, so the rate rule is tested on
         // the list that is read as a stream.
         servePanel(panel, HttpAnswer::json(kCategories), trickleAnswer(liveItems(50), 1, 40, "application/json"));
     },
     QStringLiteral("The server sends too slowly."), kOld},
    {"a guide that trickles", Source::guide,
     [](HttpTestServer &server, FakePanel &) { server.route("GET", "/xmltv.php", trickleAnswer(goodGuide(), 1, 40)); },
     QStringLiteral("The server sends too slowly."), {QStringLiteral("Old")}},
    {"categories that trickle", Source::live,
     [](HttpTestServer &, FakePanel &panel) {
         // The reverse of the items case: the items are good and fast, so the error can only stem
         // from the slow categories.
         servePanel(panel, trickleAnswer(kCategories, 1, 40, "application/json"), HttpAnswer::json(liveItems(3)));
     },
     QStringLiteral("The server sends too slowly."), kOld},
    // Fast enough for the rate, but never ending and never making a channel: the overall limit.
    {"an endless run of comments", Source::m3u,
     [](HttpTestServer &server, FakePanel &) {
         HttpAnswer answer = endlessAnswer("#EXTM3U\n", "# nothing here\n");
         // Paced so that totalLimitMs runs out before maxBodyBytes is reached. Sent at full speed,
         // the comments could pass 8 MiB first and end in the size error instead.
         answer.inPieces({2000}).delayChunks(50);
         server.route("GET", "/list", answer);
     },
     QStringLiteral("The server did not answer in time."), kOld},
    // Decoded bytes count: a small coded body that inflates without end is too large.
    {"a gzip bomb playlist", Source::m3u,
     [](HttpTestServer &server, FakePanel &) {
         // 32 MiB once decoded, four times maxBodyBytes. The zeros hold no line break, so no
         // channel comes out of them and the entry limit can't act first.
         server.route("GET", "/list", encodedAnswer("#EXTM3U\n" + QByteArray(32 << 20, '0'), true, "audio/x-mpegurl"));
     },
     QStringLiteral("The playlist is too large."), kOld},
    {"gzip bomb items", Source::live,
     [](HttpTestServer &, FakePanel &panel) {
         // Blanks between brackets are a valid empty list, so neither the shape nor the entry
         // count can fail it; the decoded size is all that is wrong.
         servePanel(panel, HttpAnswer::json(kCategories),
                    encodedAnswer("[" + QByteArray(32 << 20, ' ') + "]", true, "application/json"));
     },
     QStringLiteral("The catalogue is too large."), kOld},
    {"more categories than any panel has", Source::live,
     [](HttpTestServer &, FakePanel &panel) {
         // About 40 bytes an entry makes some 840 KB, well inside the 8 MiB for an answer, so it
         // is the number of categories that is refused. That limit is the import's own; runImport
         // doesn't shorten it.
         servePanel(panel,
                    HttpAnswer::json(jsonList(20'000, [](int i) {
                        return R"({"category_id":)" + QByteArray::number(i) + R"(,"category_name":"N"})";
                    })),
                    HttpAnswer::json(liveItems(3)));
     },
     QStringLiteral("The catalogue has too many categories."), kOld},
    {"a playlist of pipe commands", Source::m3u,
     [](HttpTestServer &server, FakePanel &) {
         QByteArray body = "#EXTM3U\n";
         // The names are well formed and only the addresses can't be used. The loop count
         // reappears in the expected text, so the two must change together.
         for (int i = 0; i < 677; ++i)
             body += "#EXTINF:-1,TV " + QByteArray::number(i) + "\npipe://ffmpeg -i https://h/" + QByteArray::number(i) +
                     ".m3u8 -f mpegts pipe:1\n";
         server.route("GET", "/list", HttpAnswer::bytes(body, "audio/x-mpegurl"));
     },
     QStringLiteral("None of the playlist's 677 entries has a stream address the player can open."), kOld},
    {"items nested too deep", Source::live,
     [](HttpTestServer &, FakePanel &panel) {
         // The brackets balance, so the item is well formed and its end can be found; the depth of
         // 2000 is the one thing to refuse. All three items are bad, which turns skipping into a
         // failure.
         const QByteArray deep = QByteArray(2000, '[') + QByteArray(2000, ']');
         servePanel(panel, HttpAnswer::json(kCategories),
                    HttpAnswer::json(jsonList(3, [&](int) { return R"({"stream_id":1,"name":)" + deep + "}"; })));
     },
     QStringLiteral("None of the catalogue's 3 entries could be read."), kOld},
    // One entry far longer than any real one is skipped (read through, never held); the rest stay.
    {"a 6 MiB name among good items", Source::live,
     [](HttpTestServer &, FakePanel &panel) {
         QByteArray items = liveItems(3);
         // Position 1 is just behind the opening bracket, so the long item comes first and all the
         // good ones have to be read after it. At 6 MiB the body still fits maxBodyBytes of 8 MiB,
         // and in chunks of 64 KiB the name is spread over about 96 of them.
         items.insert(1, liveItem(9, QByteArray(6 << 20, 'n')) + ",");
         servePanel(panel, HttpAnswer::json(kCategories), HttpAnswer::json(items).chunked({64 * 1024}));
     },
     QStringLiteral("no error"), numbered(QStringLiteral("New"), 3)},
    {"a 512 KiB name in a playlist", Source::m3u,
     [](HttpTestServer &server, FakePanel &) {
         // This entry is kept, unlike the 6 MiB item: its name is cut to kMaxRecordTextChars and
         // the channel is stored under the shortened name.
         server.route("GET", "/list",
                      HttpAnswer::bytes("#EXTM3U\n#EXTINF:-1," + QByteArray(512 << 10, 'n') + "\nhttp://h/1\n"));
     },
     QStringLiteral("no error"), {QString(kMaxRecordTextChars, u'n')}},
    {"a guide of single-quoted attributes", Source::guide,
     [](HttpTestServer &server, FakePanel &) {
         QByteArray item = programme(xmltvTime(-10), xmltvTime(20), "New");
         // The title holds no quotes, so only the attributes change. XML allows either kind of
         // quote.
         item.replace('"', '\'');
         server.route("GET", "/xmltv.php", HttpAnswer::bytes("<tv generator-info-name='x'>" + item + "</tv>"));
     },
     QStringLiteral("no error"), {QStringLiteral("New")}},
    {"a guide of programmes that cannot be read", Source::guide,
     [](HttpTestServer &server, FakePanel &) {
         QByteArray item = programme(xmltvTime(-10), xmltvTime(20), "New");
         // The misspelt attribute leaves each programme without a channel, while the document
         // stays well formed and closed. Both copies are counted, hence the 2 in the error.
         item.replace("channel=", "chanel=");
         server.route("GET", "/xmltv.php", HttpAnswer::bytes("<tv>" + item + item + "</tv>"));
     },
     QStringLiteral("None of the guide's 2 programmes could be read."), {QStringLiteral("Old")}},
    {"an HTML page", Source::m3u,
     [](HttpTestServer &server, FakePanel &) {
         // The page has a line that is a bare address, and in a playlist such a line makes a
         // channel by itself. The page has to be refused as a whole, or that one line would
         // replace the old catalogue.
         server.route("GET", "/list", HttpAnswer::bytes("<html><body>\n<a href=\"http://h/1\">\nhttp://h/1\n</body></html>",
                                                        "text/html"));
     },
     QStringLiteral("The answer is not a playlist."), kOld},
    {"an empty body", Source::m3u,
     [](HttpTestServer &server, FakePanel &) { server.route("GET", "/list", HttpAnswer::bytes("", "audio/x-mpegurl")); },
     QStringLiteral("The answer is not a playlist."), kOld},
    // A link to one stream's own playlist: its segments are no channels, and last seconds.
    {"the playlist of one stream's segments", Source::m3u,
     [](HttpTestServer &server, FakePanel &) {
         // The segments carry #EXTINF lines just as channels do, so read as a channel list this
         // would give three entries.
         server.route("GET", "/list",
                      HttpAnswer::bytes("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXT-X-MEDIA-SEQUENCE:1502\n"
                                        "#EXTINF:3,\nseg-1502.ts\n#EXTINF:3,\nseg-1503.ts\n#EXTINF:3,\nseg-1504.ts\n",
                                        "application/vnd.apple.mpegurl"));
     },
     QStringLiteral("The link is a single stream, not a list of channels."), kOld},
    {"a header and no channels is an empty playlist", Source::m3u,
     [](HttpTestServer &server, FakePanel &) { server.route("GET", "/list", HttpAnswer::bytes("#EXTM3U\n")); },
     QStringLiteral("no error"), {}},
    {"a gzip-encoded playlist", Source::m3u,
     [](HttpTestServer &server, FakePanel &) {
         // All 3000 names are compared in order, so a line lost, doubled or split while decoding
         // would show.
         server.route("GET", "/list", encodedAnswer(playlist(3000), true, "audio/x-mpegurl"));
     },
     QStringLiteral("no error"), numbered(QStringLiteral("New"), 3000)},
    {"a deflate-encoded playlist", Source::m3u,
     [](HttpTestServer &server, FakePanel &) { server.route("GET", "/list", encodedAnswer(playlist(5), false)); },
     QStringLiteral("no error"), numbered(QStringLiteral("New"), 5)},
    {"a gzip-encoded playlist cut short", Source::m3u,
     [](HttpTestServer &server, FakePanel &) {
         // The last 20 bytes hold the 8-byte gzip trailer and the end of the deflate data. Most
         // channels can still be decoded from what is left, and they must not replace the old
         // ones.
         const QByteArray body = compressed(playlist(3000), true);
         server.route("GET", "/list",
                      HttpAnswer::bytes(body.first(body.size() - 20)).withHeader("Content-Encoding", "gzip"));
     },
     QStringLiteral("The server closed the connection."), kOld},
    {"a guide without </tv>", Source::guide,
     [](HttpTestServer &server, FakePanel &) {
         // The body ends when the connection closes, so no length tells that anything is missing:
         // the absent end tag is the only sign. The programme before it is good and still must not
         // be stored.
         server.route("GET", "/xmltv.php",
                      HttpAnswer::bytes("<tv>" + programme(xmltvTime(-10), xmltvTime(20), "New")).untilClose());
     },
     QStringLiteral("The answer is not a programme guide."), {QStringLiteral("Old")}},
    {"categories of the wrong shape", Source::live,
     [](HttpTestServer &, FakePanel &panel) {
         // Valid JSON, but an object where a list is expected; the items are good, so the error is
         // about the categories alone.
         servePanel(panel, HttpAnswer::json(R"({"1":"News"})"), HttpAnswer::json(liveItems(3)));
     },
     QStringLiteral("The categories answer is not a list."), kOld},
    {"1e999 in one of 1,000 items", Source::live,
     [](HttpTestServer &, FakePanel &panel) {
         QByteArray items = liveItems(1000);
         // The comma after 500 makes the match unique among the ids 0 to 999. The number is beyond
         // the range of a double, so that item is dropped and the other 999 stay.
         items.replace(R"({"stream_id":500,)", R"({"stream_id":500,"rating":1e999,)");
         servePanel(panel, HttpAnswer::json(kCategories), HttpAnswer::json(items).chunked({4096}));
     },
     QStringLiteral("no error"), numbered(QStringLiteral("New"), 1000, 500)},
    {"a lone surrogate", Source::live,
     [](HttpTestServer &, FakePanel &panel) {
         // The first name has a high surrogate with no low one after it, the second a low one with
         // no high one before it. Each turns into one U+FFFD and the text around it is kept.
         servePanel(panel, HttpAnswer::json(kCategories),
                    HttpAnswer::json("[" + liveItem(1, R"(\ud800.ts)") + "," + liveItem(2, R"(a\udc00b)") + "]"));
     },
     QStringLiteral("no error"), {QStringLiteral("\uFFFD.ts"), QStringLiteral("a\uFFFDb")}},
    {"guide times out of range", Source::guide,
     [](HttpTestServer &server, FakePanel &) {
         // The two good times are taken once and bent by position: with 2030-01-15 as the date,
         // the digits 20300115 become 20301315. Four programmes are unusable and one is good, so
         // the guide is stored with that one and not refused.
         const QByteArray now = xmltvTime(-10);
         const QByteArray later = xmltvTime(20);
         QByteArray month13 = now;
         month13.replace(4, 2, "13");
         QByteArray hour25 = now;
         hour25.replace(8, 2, "25");
         server.route("GET", "/xmltv.php",
                      HttpAnswer::bytes("<tv>" + programme(month13, later, "Month 13") +
                                        programme(hour25, later, "Hour 25") +
                                        programme(xmltvTime(-10, " +9999"), later, "Offset +9999") +
                                        programme(later, now, "Stop before start") + programme(now, later, "New") +
                                        "</tv>"));
     },
     QStringLiteral("no error"), {QStringLiteral("New")}},
};

// Holds the old data, the server and the shortened imports. Old data and imports use the same
// playlist id, p1; with another id the old names would survive every import and the checks would
// prove nothing.
class HostileAnswers : public CatalogueDbTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        // The base is set up first, as the writes below need the catalogue it prepares.
        CatalogueDbTest::SetUp();
        writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("p1")),
                            {std::make_shared<const Channel>(kOld[0], QStringLiteral("http://old/0")),
                             std::make_shared<const Channel>(kOld[1], QStringLiteral("http://old/1")),
                             std::make_shared<const Channel>(kOld[2], QStringLiteral("http://old/2"))});
        // Guide times are in microseconds, so 600'000'000 is ten minutes: the old programme runs
        // from ten minutes ago to ten minutes ahead and overlaps the new one.
        const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
        importGuide(guideTarget(), {{QStringLiteral("a"), {std::make_shared<const Programme>(
                                                              QStringLiteral("Old"), now - 600'000'000, now + 600'000'000)}}});
    }

    // Used both for storing the old guide and for importing over it, so the two can't drift apart.
    CatalogueTarget guideTarget() const { return CatalogueTarget(CatalogueKindDb::guide, QStringLiteral("p1")); }

    // Starts the import of the case's source in a worker; its error text, or "no error".
    QString runImport(Source source)
    {
        // The same for all three imports. It has to catch a trickling answer before the 3000 ms
        // limits do, or those cases would report "The server did not answer in time." instead.
        const MinimumRate rate{64, 600};
        QFuture<qint64> job;
        switch (source) {
        case Source::m3u: {
            M3uImportLimits limits;
            limits.receiveTimeoutMs = 2000;
            limits.totalLimitMs = 3000;
            limits.minimumRate = rate;
            limits.maxItems = 20'000;
            limits.maxBodyBytes = 8 << 20;
            // The link is turned into text on the test's own thread and captured by value along
            // with the limits: the job may still be running when both locals are gone.
            job = runInWorker([link = server.url("/list").toString(), limits] {
                return importM3uLink(link, QStringLiteral("Unnamed"), CatalogueTarget::forChannels(QStringLiteral("p1")),
                                     limits);
            });
            break;
        }
        case Source::live: {
            CatalogueJobLimits limits;
            limits.receiveTimeoutMs = 2000;
            limits.answerLimitMs = 3000;
            limits.streamLimitMs = 3000;
            limits.minimumRate = rate;
            // Set apart from maxBodyBytes though equal to it: the endless categories end at this
            // one, the inflated items at the other, and their error texts differ.
            limits.maxAnswerBytes = 8 << 20;
            limits.maxItems = 20'000;
            limits.maxBodyBytes = 8 << 20;
            QFuture<ChannelDownloadResult> live = runChannelDownload(
                panel.login(), QStringLiteral("Unnamed"), QStringLiteral("Refused."),
                CatalogueTarget::forChannels(QStringLiteral("p1")), limits);
            // Reduces the result to its count, so all three branches give the same kind of future.
            // When the download fails this step is passed over and its exception reaches the
            // future returned here.
            job = live.then([](const ChannelDownloadResult &r) { return r.count; });
            break;
        }
        case Source::guide: {
            GuideImportLimits limits;
            limits.receiveTimeoutMs = 2000;
            limits.totalLimitMs = 3000;
            limits.minimumRate = rate;
            // Bounds what the guide import keeps, not what it reads.
            limits.maxHeldBytes = 1 << 20;
            job = importGuideInWorker(panel.login(), kGuideWindowMinutes, guideTarget(), limits);
            break;
        }
        }
        return jobFailure<AppError>(job);
    }

    // Reads what a user of the catalogue would see: rows of the current generation. Rows a failed
    // import may have written under another generation don't count.
    QStringList stored(Source source)
    {
        if (source != Source::guide)
            return currentNames(CatalogueKindDb::channels);
        QStringList titles;
        for (const DbRow &row : db().query(QStringLiteral("SELECT title FROM programs WHERE playlist = 'p1' AND gen = ? "
                                                          "ORDER BY start"),
                                           {currentGen(CatalogueKindDb::guide)}))
            titles.append(row.text(QStringLiteral("title")));
        return titles;
    }

    // Adds up every file under the catalogue folder, so files kept beside the database count too,
    // not just the database itself.
    qint64 folderBytes()
    {
        qint64 total = 0;
        QDirIterator files(path(QStringLiteral("catalogue")), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            total += files.fileInfo().size();
        }
        return total;
    }

    // Declared before the panel, which is built on it: members are made in this order and
    // destroyed in reverse, so the server outlives the panel.
    HttpTestServer server;
    FakePanel panel{server};
};

TEST_P(HostileAnswers, EndInTheirErrorOrSkipWithTheOldDataIntactAndBounded)
{
    const Case &c = GetParam();
    // The answers must be in place before runImport, which starts the requests.
    c.serve(server, panel);
    EXPECT_EQ(runImport(c.source), c.error);
    // Checked after failures too: the right error alone doesn't show that the old data was left in
    // place.
    EXPECT_EQ(stored(c.source), c.stored);
    // An unbounded reader takes gigabytes within these seconds.
    if (kPeakMemoryTellsTheReadersBound) {
        // 400 MiB, given in KiB. A peak doesn't fall again, so when cases share a process, one
        // that takes too much makes the later ones fail as well.
        EXPECT_LT(peakResidentKiB(), 400 * 1024);
    }
    // 48 MiB, checked whether the import succeeded or failed, so data left over from a failed one
    // counts.
    EXPECT_LT(folderBytes(), 48 << 20);
}

// GoogleTest takes only letters, digits and underscores in these names, so the rest is replaced:
// "a guide without </tv>" becomes a_guide_without___tv_. Case names must still differ after that,
// as duplicates are refused.
INSTANTIATE_TEST_SUITE_P(Table, HostileAnswers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string name;
                             // The cast matters: isalnum is undefined for a negative value, which
                             // a plain char can hold.
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace

/*
 * Runs a playlist service's guide import and programme search against a test HTTP server, and
 * checks the requests made, the rows stored and the service's own state. A test makes playlists
 * active, sets what /xmltv.php answers, calls refreshGuide and compares the results. One hand-set
 * clock gives both the times written into a guide and the time at which its age is judged, so
 * tests age a guide by advancing the clock. Gates hold an answer back so that the service can be
 * looked at while an import is under way. The search tests build on the same fixture with a guide
 * made for matching.
 */
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/table_spec.h"
#include "base/http_client.h"
#include "sources/playlist_registry.h"
#include "sources/playlist_service.h"
#include "source_test_support.h"
#include "support/damaged_catalogue.h"
#include "support/pending_task.h"
#include "support/stores.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// The clock and the programme times count in microseconds, so 30 * kMinuteMicros is half an hour.
constexpr qint64 kMinuteMicros = 60'000'000;

// "YYYYMMDDhhmmss +0000" of a time in microseconds.
QByteArray xmltvTime(qint64 micros)
{
    // Formatted in UTC because the suffix is a fixed "+0000"; local time here would shift each
    // programme by the machine's offset.
    return QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() +
           " +0000";
}

// Gives each test an empty catalogue database, a manual clock and a service whose change notices
// are recorded. Tests that need a service with no memory of earlier imports make a second one on
// the same database.
class GuideRefreshTest : public StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        // The application clock is set to a member of this fixture, so TearDown has to clear it
        // before the fixture goes.
        setAppClock(&clock);
        // These caches are reached through statics and can outlast a test, so they are emptied
        // before this test saves playlists of its own.
        PlaylistRegistry::resetCachesForTests();
        catalogueListCaches().clear();
        catalogueFolderInit();
        // Opened before any test body runs, because db() and the imports both go through the
        // store.
        openCatalogueDatabase(catalogueFolderPath());
        // Bounds the wait for a stalled answer. The time-out test sets a shorter limit on its own
        // service.
        service.guideLimits.receiveTimeoutMs = 5'000;
        // Keeps each value heard, so a test can check how often the listener was called as well as
        // with which count.
        service.addGuideChangesListener([this](int changes) { heard.append(changes); });
        // The default answer, cut into chunks so that tags and attributes arrive in pieces. Its
        // times are fixed here: a test that advances the clock and wants programmes around the new
        // now must set the route again.
        server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide("News"), "application/xml").chunked({40}));
    }
    void TearDown() override
    {
        // The list caches are emptied before the store is reset, and the clock pointer is cleared
        // while the clock still exists. The base is torn down last, the reverse of SetUp.
        catalogueListCaches().clear();
        catalogueStore().reset();
        setAppClock(nullptr);
        StoresTest::TearDown();
    }

    // A programme on now on channel "a.fr" and one later on "b.fr", around the clock's now.
    QByteArray guide(const QByteArray &title) const
    {
        // The first programme runs from now - 30 to now + 30 minutes, the second from now + 30 to
        // now + 90. Ordered by start, the given title therefore comes before "Later".
        const qint64 now = clock.nowMicros();
        // The title is inserted as raw bytes without escaping. This lets a test put invalid UTF-8
        // in it, and means a title with XML characters must come already escaped.
        return "<tv><programme start=\"" + xmltvTime(now - 30 * kMinuteMicros) + "\" stop=\"" +
               xmltvTime(now + 30 * kMinuteMicros) + "\" channel=\"a.fr\"><title>" + title +
               "</title></programme>\n<programme start=\"" + xmltvTime(now + 30 * kMinuteMicros) + "\" stop=\"" +
               xmltvTime(now + 90 * kMinuteMicros) + "\" channel=\"b.fr\"><title>Later</title></programme></tv>\n";
    }
    // Xtream playlists with these ids, active in this order; credentials for those listed.
    void activeXtream(const QStringList &ids, const QStringList &withCredentials)
    {
        // A later call replaces the active set but leaves credentials saved earlier in place,
        // which is why tests that switch sets can pass an empty second list.
        QList<Playlist> playlists;
        for (const QString &id : ids)
            playlists.append(Playlist{id, QStringLiteral("Panel ") + id, PlaylistSourceType::xtream, std::nullopt, 0,
                                      std::nullopt});
        PlaylistRegistry::savePlaylists(playlists);
        PlaylistRegistry::saveActiveIds(ids);
        // Each playlist gets the same server, user and password, so their requests look alike.
        // Tests tell the playlists apart by request order and by stored rows.
        for (const QString &id : withCredentials)
            runTask(PlaylistRegistry::saveCredentials(
                id, XtreamCredentials{server.url("/").toString(), QStringLiteral("user"), QStringLiteral("pw")}));
    }
    // A total since the fixture was built, not since the last refresh: a test that imports once
    // and then starts another import waits for request 2.
    qsizetype guideRequests() const { return server.requests("/xmltv.php").size(); }
    DbConnection &db() { return *catalogueStore().uiConnection(); }
    qint64 guideGen(const QString &playlist)
    {
        // Gives 0 when the playlist has no guide row, so 0 means "nothing imported" and a first
        // finished import is expected to give 1.
        return db().queryInteger(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = ? AND kind = 'guide'"),
                                 {playlist})
            .value_or(0);
    }
    QStringList storedTitles(const QString &playlist)
    {
        // Reads the rows of the current generation, so rows left under another generation do not
        // count as the guide. Without a guide the generation is 0 and the list is expected to be
        // empty.
        QStringList titles;
        for (const DbRow &row : db().query(QStringLiteral("SELECT title FROM programs WHERE playlist = ? AND gen = ? "
                                                          "ORDER BY start"),
                                           {playlist, guideGen(playlist)}))
            titles.append(row.text(QStringLiteral("title")));
        return titles;
    }
    // Runs the task and gives the message of the error expected. Another error type is not caught
    // here and fails the test; a task that ends well gives "no error", which differs from any
    // message a test compares with.
    template <typename Error>
    QString failureOf(QCoro::Task<void> task)
    {
        try {
            runTask(std::move(task));
        } catch (const Error &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }

    // Declared before the server and the service, so it is destroyed after them.
    ManualClock clock;
    HttpTestServer server;
    PlaylistService service;
    // Values passed to the listener of the fixture's service; other services made in a test do not
    // add to it.
    QList<int> heard;
};

} // namespace

TEST_F(GuideRefreshTest, TwoCallsDuringAnImportShareIt)
{
    activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1")});
    HttpGate gate;
    // The held answer keeps the import open while both calls are made. Without the gate the first
    // could finish, and the second would then find a fresh guide rather than share an import.
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide("News")).heldBy(gate));
    PendingTask<void> first(service.refreshGuide());
    PendingTask<void> second(service.refreshGuide());
    // The request's arrival shows that the import is really under way, so the two checks below are
    // not just looking at a task that has yet to start.
    ASSERT_TRUE(server.waitForRequests("/xmltv.php", 1));
    EXPECT_FALSE(first.done());
    EXPECT_FALSE(second.done());
    gate.release();
    ASSERT_TRUE(first.wait() && second.wait());
    EXPECT_FALSE(first.failed() || second.failed());
    // One request for two waiters is the proof of sharing; two separate imports would have made
    // two.
    EXPECT_EQ(guideRequests(), 1);
    EXPECT_EQ(server.requests("/xmltv.php").first().query, QByteArray("username=user&password=pw"));
    EXPECT_EQ(storedTitles(QStringLiteral("x1")), QStringList({QStringLiteral("News"), QStringLiteral("Later")}));
    EXPECT_TRUE(service.guideFresh);
    // The manual clock has not moved, so the import's time equals now exactly and needs no
    // tolerance.
    EXPECT_EQ(service.guideOldest, clock.nowMicros());
    EXPECT_EQ(service.guideChanges(), 1);
    // Two waiters, but one finished import: the listener is called once, with the new count.
    EXPECT_EQ(heard, QList<int>({1}));
}

TEST_F(GuideRefreshTest, FinishedImportMakesTheGuideStampReadAgain)
{
    activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1")});
    // This look comes before the import on purpose: it gives the service an empty answer that it
    // could reuse. The clock stays still, so a stamp seen afterwards cannot come from that answer
    // having grown old.
    EXPECT_FALSE(service.guideStampOf(QStringLiteral("x1")).has_value());
    runTask(service.refreshGuide());
    // Within the stamp's reuse time: only the finished import makes it read the new generation.
    const std::optional<CatalogueStamp> stamp = service.guideStampOf(QStringLiteral("x1"));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->gen, guideGen(QStringLiteral("x1")));
}

// The guide goes with a damaged catalogue file made again: its next use imports it again, though
// the one that went was recent.
TEST_F(GuideRefreshTest, TheGuideOfAFileMadeAgainIsImportedAgainAtItsNextUse)
{
    activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1")});
    runTask(service.refreshGuide());
    // The second call asks for nothing, which shows that the guide counts as recent. The later
    // request can then be put down to the lost file and not to age.
    runTask(service.refreshGuide());
    ASSERT_EQ(guideRequests(), 1);
    ASSERT_TRUE(damageGuidePagesOfTheOpenCatalogue());
    // The spy has to exist before the read below, since that read is what leads to the rebuild.
    QSignalSpy rebuilt(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt);
    // Reading the damaged pages throws. It is this failed read that makes the damage known.
    EXPECT_ANY_THROW(storedTitles(QStringLiteral("x1")));
    // The rebuild is reported by a signal, so events are pumped until it comes. Reading the new
    // file earlier could still meet the old one.
    ASSERT_TRUE(pumpUntil([&] { return rebuilt.count() > 0; }));
    EXPECT_EQ(storedTitles(QStringLiteral("x1")), QStringList());

    runTask(service.refreshGuide());
    // The clock has not moved since the first import, so the guide's age alone would not have
    // caused this request.
    EXPECT_EQ(guideRequests(), 2);
    EXPECT_EQ(storedTitles(QStringLiteral("x1")), QStringList({QStringLiteral("News"), QStringLiteral("Later")}));
    EXPECT_TRUE(service.guideFresh);
}

// Follows one guide through its ages: at 10 minutes it is used as it is, at 25 minutes it is still
// used but renewed behind the caller's back.
TEST_F(GuideRefreshTest, RecentGuideAsksNothingAndAnOlderOneIsRenewedInTheBackground)
{
    activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1")});
    runTask(service.refreshGuide());
    ASSERT_EQ(guideRequests(), 1);

    clock.advanceMicros(10 * kMinuteMicros);
    runTask(service.refreshGuide());
    // A new service judges the same guide by its stored stamp.
    PlaylistService later;
    runTask(later.refreshGuide());
    EXPECT_TRUE(later.guideFresh);
    EXPECT_EQ(guideRequests(), 1);

    // 10 + 15 makes the guide 25 minutes old: old enough to renew, recent enough to use meanwhile.
    clock.advanceMicros(15 * kMinuteMicros);
    HttpGate gate;
    // Built after the clock moved, so the renewed programmes lie around the new now.
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide("Renewed")).heldBy(gate));
    PendingTask<void> call(service.refreshGuide());
    EXPECT_TRUE(call.done()); // returns without waiting for the import
    EXPECT_FALSE(call.failed());
    ASSERT_TRUE(server.waitForRequests("/xmltv.php", 2));
    // A call while it runs shares it.
    PendingTask<void> again(service.refreshGuide());
    EXPECT_TRUE(again.done());
    gate.release();
    // The call has long returned, so there is no task to wait on; the count going from 1 to 2
    // marks the end of the import.
    ASSERT_TRUE(pumpUntil([&] { return service.guideChanges() == 2; }));
    EXPECT_EQ(guideRequests(), 2);
    EXPECT_EQ(storedTitles(QStringLiteral("x1")), QStringList({QStringLiteral("Renewed"), QStringLiteral("Later")}));
    // The renewal moves the guide's age back to zero, so the next 25 minutes are counted from
    // here.
    EXPECT_EQ(service.guideOldest, clock.nowMicros());

    // A background import that fails is dropped; the guide stays as it was.
    clock.advanceMicros(25 * kMinuteMicros);
    server.route("GET", "/xmltv.php", HttpAnswer::status(500));
    // The call ends without an error although the server answers 500: the import is not waited
    // for, so its failure does not reach the caller.
    runTask(service.refreshGuide());
    // guideRefresh has a value while an import runs. A failed import adds no change, so this field
    // becoming empty is the sign that it ended.
    ASSERT_TRUE(pumpUntil([&] { return !service.guideRefresh.has_value(); }));
    EXPECT_EQ(guideRequests(), 3);
    EXPECT_EQ(service.guideChanges(), 2);
    EXPECT_EQ(storedTitles(QStringLiteral("x1")), QStringList({QStringLiteral("Renewed"), QStringLiteral("Later")}));
}

TEST_F(GuideRefreshTest, StaleStoredGuideIsWaitedFor)
{
    activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1")});
    runTask(service.refreshGuide());
    clock.advanceMicros(6 * 60 * kMinuteMicros); // six hours: stale
    // A new service has nothing in memory and must judge the guide by what is stored.
    PlaylistService later;
    HttpGate gate;
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide("Evening")).heldBy(gate));
    PendingTask<void> call(later.refreshGuide());
    // The second request in all; the first was the import that filled the store.
    ASSERT_TRUE(server.waitForRequests("/xmltv.php", 2));
    // Unlike with the 25 minute old guide, the call stays open until the new one is in.
    EXPECT_FALSE(call.done());
    gate.release();
    ASSERT_TRUE(call.wait());
    EXPECT_FALSE(call.failed());
    EXPECT_EQ(storedTitles(QStringLiteral("x1")).first(), QStringLiteral("Evening"));
}

// x1 comes first in the active order but has no credentials. It costs no request and raises no
// error, and x2's import alone makes the guide fresh.
TEST_F(GuideRefreshTest, PlaylistsWithoutCredentialsAreSkipped)
{
    activeXtream({QStringLiteral("x1"), QStringLiteral("x2")}, {QStringLiteral("x2")});
    runTask(service.refreshGuide());
    EXPECT_EQ(guideRequests(), 1);
    EXPECT_EQ(guideGen(QStringLiteral("x1")), 0);
    EXPECT_EQ(storedTitles(QStringLiteral("x2")).size(), 2);
    EXPECT_TRUE(service.guideFresh);
}

// A service destroyed while the first of two guides downloads: once that answer comes, the
// import of the second playlist's guide never starts, and the waiter ends.
TEST_F(GuideRefreshTest, AnImportWhoseServiceWentStartsNoOtherGuide)
{
    activeXtream({QStringLiteral("x1"), QStringLiteral("x2")}, {QStringLiteral("x1"), QStringLiteral("x2")});
    HttpGate gate;
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide("News")).heldBy(gate));
    // Held by pointer so that the test can destroy it while its refresh still waits for the
    // answer.
    auto gone = std::make_unique<PlaylistService>();
    PendingTask<void> refresh(gone->refreshGuide());
    ASSERT_TRUE(server.waitForRequests("/xmltv.php", 1));
    // Destroyed before the gate opens. The other way round, x1's import could finish and x2's
    // begin while the service still existed.
    gone.reset();
    gate.release();
    // The waiter must end even though the service is gone; whether it ends with an error is left
    // open.
    ASSERT_TRUE(refresh.wait());
    EXPECT_EQ(guideRequests(), 1);
    EXPECT_EQ(guideGen(QStringLiteral("x2")), 0);
}

// Goes from no playlist, through no credentials, to failed downloads, with a different error for
// each. The first two are found before the server is asked, so the request count is still 0.
TEST_F(GuideRefreshTest, FailuresWhenNothingCouldBeImported)
{
    EXPECT_EQ(failureOf<StateError>(service.refreshGuide()), QStringLiteral("No Xtream playlist."));
    activeXtream({QStringLiteral("x1")}, {});
    EXPECT_EQ(failureOf<StateError>(service.refreshGuide()), QStringLiteral("No Xtream credentials."));
    EXPECT_EQ(guideRequests(), 0);

    activeXtream({QStringLiteral("x1"), QStringLiteral("x2")}, {QStringLiteral("x1"), QStringLiteral("x2")});
    // The answers are used in turn: x1 gets 500 and x2 gets 404. With no import done, the last
    // failure is the one thrown, hence "HTTP 404".
    server.route("GET", "/xmltv.php", {HttpAnswer::status(500), HttpAnswer::status(404)});
    EXPECT_EQ(failureOf<HttpStatusError>(service.refreshGuide()), QStringLiteral("HTTP 404"));
    EXPECT_FALSE(service.guideFresh);
    EXPECT_EQ(service.guideChanges(), 0);
    // The failed import must not stay recorded as running, or the next call would join it instead
    // of starting again.
    EXPECT_FALSE(service.guideRefresh.has_value());

    // One success is enough; the other's previous guide stays.
    server.route("GET", "/xmltv.php", {HttpAnswer::status(500), HttpAnswer::bytes(guide("News"))});
    runTask(service.refreshGuide());
    EXPECT_EQ(guideGen(QStringLiteral("x1")), 0);
    EXPECT_EQ(guideGen(QStringLiteral("x2")), 1);
    EXPECT_TRUE(service.guideFresh);
}

// A guide that is fresh for x1 says nothing about x2, so adding x2 turns the next call back into
// one that waits.
TEST_F(GuideRefreshTest, AnotherActivePlaylistWaitsForAnImportAgain)
{
    activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1"), QStringLiteral("x2")});
    runTask(service.refreshGuide());
    activeXtream({QStringLiteral("x1"), QStringLiteral("x2")}, {});
    HttpGate gate;
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide("News")).heldBy(gate));
    PendingTask<void> call(service.refreshGuide());
    // The signature is the active ids joined by commas in their order. It has already changed
    // while the import is held, so it follows the call and not the import's end.
    EXPECT_EQ(service.guideSignature, QStringLiteral("x1,x2"));
    EXPECT_FALSE(service.guideFresh);
    ASSERT_TRUE(server.waitForRequests("/xmltv.php", 2));
    EXPECT_FALSE(call.done());
    gate.release();
    ASSERT_TRUE(call.wait());
    EXPECT_FALSE(call.failed());
    // One request for x1 at the start, then x1 and x2 again: the new import covers the whole set,
    // not just the playlist added.
    EXPECT_EQ(guideRequests(), 3); // both playlists, one after the other
    // Counted once for each finished import, so the second import adds one although it read two
    // guides.
    EXPECT_EQ(service.guideChanges(), 2);
}

// The import's rows belong to x1 and stay valid, but its result no longer speaks for the active
// set. The rows are therefore stored, while freshness and the change count stay untouched.
TEST_F(GuideRefreshTest, ImportEndingAfterTheActiveSetChangedLeavesTheStateAlone)
{
    activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1")});
    HttpGate gate;
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide("News")).heldBy(gate));
    PendingTask<void> call(service.refreshGuide());
    ASSERT_TRUE(server.waitForRequests("/xmltv.php", 1));
    service.guideSignature = QStringLiteral("x1,x2"); // as a call after another activation sets it
    gate.release();
    ASSERT_TRUE(call.wait());
    EXPECT_EQ(guideGen(QStringLiteral("x1")), 1);
    EXPECT_FALSE(service.guideFresh);
    EXPECT_EQ(service.guideChanges(), 0);
}

// The second call comes while an import of the old set runs. It cannot share that import, which
// lacks x2, and has to wait for another one over both playlists.
TEST_F(GuideRefreshTest, ActivationDuringAnImportWaitsForAnImportOfTheNewSet)
{
    activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1"), QStringLiteral("x2")});
    HttpGate gate;
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide("News")).heldBy(gate));
    PendingTask<void> first(service.refreshGuide());
    ASSERT_TRUE(server.waitForRequests("/xmltv.php", 1));
    // Changed while x1's answer is still held, so the first import ends under a signature other
    // than the one it began with.
    activeXtream({QStringLiteral("x1"), QStringLiteral("x2")}, {});
    PendingTask<void> second(service.refreshGuide());
    gate.release();
    ASSERT_TRUE(first.wait() && second.wait());
    EXPECT_FALSE(first.failed() || second.failed());
    EXPECT_EQ(guideRequests(), 3); // x1, then x1 and x2
    EXPECT_EQ(guideGen(QStringLiteral("x2")), 1);
    EXPECT_TRUE(service.guideFresh);
    // Two imports ran but one change is counted: the first ended after the set had changed and
    // left the state alone.
    EXPECT_EQ(service.guideChanges(), 1);
}

TEST_F(GuideRefreshTest, StalledBodyFailsAfterTheReceiveTimeOut)
{
    activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1")});
    runTask(service.refreshGuide());
    // Seven hours make the guide stale, so the call waits for the import and gets its error. With
    // a guide merely due for renewal the failure would have been dropped.
    clock.advanceMicros(7 * 60 * kMinuteMicros);
    PlaylistService later;
    later.guideLimits.receiveTimeoutMs = 300;
    // The body starts to arrive and then stops, so the limit is met in the middle of a download
    // and not while waiting for the answer to begin.
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide("Never")).chunked({30}).stallAfter(60));
    EXPECT_FALSE(failureOf<HttpTimeoutError>(later.refreshGuide()).isEmpty());
    // The part already received must not replace the guide: the generation and the titles are
    // those of the first import.
    EXPECT_EQ(guideGen(QStringLiteral("x1")), 1);
    EXPECT_EQ(storedTitles(QStringLiteral("x1")).first(), QStringLiteral("News"));
}

TEST_F(GuideRefreshTest, GuideThatIsNotUtf8FailsTheImport)
{
    activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1")});
    // 0xE9 is "é" in Latin-1. In UTF-8 it opens a three-byte sequence, but the next byte is the
    // "<" of the closing tag, so the text is invalid.
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide("Caf\xE9")));
    EXPECT_EQ(failureOf<FormatError>(service.refreshGuide()), QStringLiteral("The programme guide is not valid UTF-8."));
    EXPECT_EQ(guideGen(QStringLiteral("x1")), 0);
}

TEST_F(GuideRefreshTest, AnswerThatIsNotAGuideKeepsTheStoredOne)
{
    activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1")});
    runTask(service.refreshGuide());
    // Stale, so that the call waits and the format error reaches the test.
    clock.advanceMicros(7 * 60 * kMinuteMicros);
    PlaylistService later;
    // Well-formed markup without a guide in it. It has to count as a failure, since taking it for
    // an empty guide would wipe the stored one.
    server.route("GET", "/xmltv.php", HttpAnswer::bytes("<html><body>Maintenance</body></html>", "text/html"));
    EXPECT_EQ(failureOf<FormatError>(later.refreshGuide()), QStringLiteral("The answer is not a programme guide."));
    EXPECT_FALSE(later.guideFresh);
    EXPECT_EQ(guideGen(QStringLiteral("x1")), 1);
    EXPECT_EQ(storedTitles(QStringLiteral("x1")).first(), QStringLiteral("News"));
}

// Adds a guide whose programmes each test one rule of the search. No refresh runs in SetUp, so a
// test can first look at the state before any import.
class ProgrammeSearchTest : public GuideRefreshTest {
protected:
    void SetUp() override
    {
        GuideRefreshTest::SetUp();
        const qint64 now = clock.nowMicros();
        // Takes minutes relative to now, with negative values in the past.
        const auto item = [&](const char *channel, qint64 fromMinutes, qint64 toMinutes, const char *title) {
            return "<programme start=\"" + xmltvTime(now + fromMinutes * kMinuteMicros) + "\" stop=\"" +
                   xmltvTime(now + toMinutes * kMinuteMicros) + "\" channel=\"" + channel + "\"><title>" + title +
                   "</title></programme>\n";
        };
        // For "news", Old News and News Marathon began 780 and 800 minutes ago, beyond the 720 of
        // 12 hours; News Later starts in 10 minutes; Music does not match. Evening News and News
        // Day are left on a.fr, and News Day wins because it began earlier.
        const QByteArray body = "<tv>" + item("a.fr", -30, 30, "Evening News") + item("a.fr", -120, 60, "News Day") +
                                item("a.fr", -780, 20, "Old News") + item("b.fr", 10, 60, "News Later") +
                                item("c.fr", -5, 50, "Music") + item("d.fr", -800, 10, "News Marathon") + "</tv>";
        server.route("GET", "/xmltv.php", HttpAnswer::bytes(body, "application/xml"));
        activeXtream({QStringLiteral("x1")}, {QStringLiteral("x1")});
    }
    static std::vector<ChannelPtr> channels()
    {
        const auto channel = [](const char *name, std::optional<QString> guideId) {
            return std::make_shared<const Channel>(QString::fromLatin1(name), QStringLiteral("http://s/") + name,
                                                   std::nullopt, std::nullopt, std::nullopt, std::move(guideId));
        };
        // A and A2 share a guide id and must both come up, while NoGuide has none to match. None
        // of them is given a source playlist.
        return {channel("A", QStringLiteral("a.fr")), channel("B", QStringLiteral("b.fr")),
                channel("C", QStringLiteral("c.fr")), channel("NoGuide", std::nullopt),
                channel("A2", QStringLiteral("a.fr")), channel("D", QStringLiteral("d.fr"))};
    }
    // channel name: programme title, in result order.
    QStringList search(const QString &query, const ChannelListPtr &list)
    {
        // "no query" means the service declined to search. An empty list means that a query ran
        // and found nothing; the tests rely on the difference.
        const std::optional<ProgrammeSearchQuery> q = service.programmeSearchQuery(query, list);
        if (!q)
            return {QStringLiteral("no query")};
        QStringList out;
        // The rows alone are not the result: mapRows pairs them with the channels and programmes
        // that the query was made for.
        for (const auto &[channel, programme] : q->mapRows(db().query(q->sql, q->params)))
            out.append(channel->name() + ": " + programme->title());
        return out;
    }
};

TEST_F(ProgrammeSearchTest, NoQueryWhileTheGuideIsNotFreshOrTheTextIsBlank)
{
    const ChannelListPtr list = MemoryList<Channel>::create(channels());
    EXPECT_EQ(search(QStringLiteral("news"), list), QStringList({QStringLiteral("no query")}));
    runTask(service.refreshGuide());
    EXPECT_EQ(search(QStringLiteral("  \t"), list), QStringList({QStringLiteral("no query")}));
    // Fresh, but the active playlists have no guide stored.
    activeXtream({QStringLiteral("x9")}, {});
    EXPECT_EQ(search(QStringLiteral("news"), list), QStringList({QStringLiteral("no query")}));
}

// The earliest-starting programme on now that began within 12 hours, each channel once, in list
// order, whichever form the list has.
TEST_F(ProgrammeSearchTest, ChannelsInListOrderWithTheEarliestMatchOnNow)
{
    runTask(service.refreshGuide());
    const QStringList expected = {QStringLiteral("A: News Day"), QStringLiteral("A2: News Day")};

    // The spaces and capitals show that the text is trimmed and compared without regard to case.
    EXPECT_EQ(search(QStringLiteral(" NEWS "), MemoryList<Channel>::create(channels())), expected);
    EXPECT_EQ(search(QStringLiteral("music"), MemoryList<Channel>::create(channels())),
              QStringList({QStringLiteral("C: Music")}));

    // Stores the same channels as a table, so the search meets a list read from the database and
    // not one in memory.
    runTask(writeChannelList(QStringLiteral("x1"), channels()));
    const ChannelListPtr paged = openCatalogueList(channelTableSpec(), QStringLiteral("x1"));
    // Without this check an in-memory list could be returned, and the comparison below would just
    // repeat the earlier one.
    ASSERT_EQ(paged->form(), CatalogueList<Channel>::Form::paged);
    EXPECT_EQ(search(QStringLiteral(" NEWS "), paged), expected);
    const std::optional<ProgrammeSearchQuery> q = service.programmeSearchQuery(QStringLiteral("news"), paged);
    ASSERT_TRUE(q.has_value());
    const ProgrammeSearchMatches matches = q->mapRows(db().query(q->sql, q->params));
    ASSERT_FALSE(matches.empty());
    // The channels went in without a source; read back from x1's table they carry it.
    EXPECT_EQ(matches.front().first->source(), QStringLiteral("x1"));
    EXPECT_EQ(matches.front().second->start(), clock.nowMicros() - 120 * kMinuteMicros);
}

// With one guide the same channels matched. With two, nothing tells which guide a channel without
// a source belongs to, so the query runs but gives no rows.
TEST_F(ProgrammeSearchTest, ChannelsWithoutSourceMatchNothingWhenSeveralGuidesExist)
{
    activeXtream({QStringLiteral("x1"), QStringLiteral("x2")}, {QStringLiteral("x1"), QStringLiteral("x2")});
    runTask(service.refreshGuide());
    EXPECT_EQ(search(QStringLiteral("news"), MemoryList<Channel>::create(channels())), QStringList());
}

// A guide's channel attribute is read as XML and trimmed, as the channel list's guide id is, so
// the channels it names show their programme on now and come up in the programme search.
TEST_F(ProgrammeSearchTest, ChannelIdsWrittenTheXmlWayMeetTheChannelList)
{
    // The channel attribute as written in the guide, and the id it must equal once read.
    struct Case {
        const char *attribute;
        const char *guideId;
        const char *title;
    };
    // Covers a named entity, a decimal reference (&#039; is an apostrophe), white space at both
    // ends, and a hexadecimal reference (&#x42; is "B") together with quotes.
    const Case cases[] = {
        {"A&amp;E.us", "A&E.us", "Storage Wars"},
        {"Nick Jr&#039;s.uk", "Nick Jr's.uk", "Peppa Pig"},
        {" \tnews.fr ", "news.fr", "Le Journal"},
        {"&#x42;BC &quot;1&quot;.uk", "BBC \"1\".uk", "Doctor Who"},
    };
    const qint64 now = clock.nowMicros();
    QByteArray body = "<tv>";
    std::vector<ChannelPtr> list;
    for (const Case &c : cases) {
        body += "<programme start=\"" + xmltvTime(now - 10 * kMinuteMicros) + "\" stop=\"" +
                xmltvTime(now + 50 * kMinuteMicros) + "\" channel=\"" + c.attribute + "\"><title>" + c.title +
                "</title></programme>\n";
        // The name is the guide id itself, so a search result shows at once which case it came
        // from.
        list.push_back(std::make_shared<const Channel>(QString::fromUtf8(c.guideId), QStringLiteral("http://s/%1").arg(list.size()),
                                                       std::nullopt, std::nullopt, QString::number(list.size() + 1),
                                                       QString::fromUtf8(c.guideId)));
    }
    // The small chunks let a reference or an attribute be split between two reads.
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(body + "</tv>", "application/xml").chunked({40}));
    runTask(service.refreshGuide());
    const ChannelListPtr channels = MemoryList<Channel>::create(list);
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.guideId);
        // Asks for the same channel by the other route, so an id that matched in the search but
        // not in the lookup would show up here.
        const ProgrammePtr on = runTask(service.currentProgramme(list[i], 0, [] { return true; }));
        EXPECT_EQ(on ? on->title() : QStringLiteral("none"), QString::fromUtf8(c.title));
        EXPECT_EQ(search(QString::fromUtf8(c.title), channels),
                  QStringList({QString::fromUtf8(c.guideId) + QStringLiteral(": ") + QString::fromUtf8(c.title)}));
    }
    // The stored guide answered: the panel was asked for nothing.
    EXPECT_TRUE(server.requests("/player_api.php").isEmpty());
}

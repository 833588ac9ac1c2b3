// The programme views offscreen over a fake guide and the manual clock: what the views add to
// their states (the first load after the first frame, the ticks, dropped late answers, the
// shared cache of the now-and-next line, plain provider texts).

#include "catalogue/channel_item.h"
#include "shell/display_settings.h"
#include "shell/localization.h"
#include "shell/shell_scene_fixture.h"
#include "sources/now_next_state.h"
#include "sources/programme_guide.h"
#include "support/fake_programme_guide.h"
#include "support/stores.h"

#include <QCoreApplication>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::at;
using telvora::test::pumpUntil;
using telvora::test::show;

namespace {

using Programmes = std::vector<ProgrammePtr>;
using telvora::test::FakeGuide;

// The tests use one name for every channel, so it is the url that tells them apart.
QVariant channelValue(const char *url, const char *name = "News 24", const char *category = "")
{
    // An empty category becomes no category at all, not an empty text.
    auto channel = std::make_shared<Channel>(QString::fromUtf8(name), QString::fromLatin1(url), std::nullopt,
                                             *category ? std::optional(QString::fromUtf8(category)) : std::nullopt);
    return QVariant::fromValue(ChannelItem(channel));
}

// A view made when the test turns the loader on, with the window's guide and channel.
QByteArray sceneOf(const QByteArray &view)
{
    // The loader starts off, so that guide and channel are set on the root before the view exists
    // and its bindings find them when it is made. The view text is put in as it is and must be one
    // QML object.
    return R"(
        id: root
        property ProgrammeGuide guide: null
        property channelItem channel
        Loader {
            objectName: "loader"
            active: false
            width: 420
            height: 560
            sourceComponent: )" + view + R"(
        }
    )";
}

const QByteArray kImports = "import Telvora.Shell\nimport Telvora.Catalogue\nimport Telvora.Sources\n";

class ProgrammeViewScenesTest : public telvora::test::ShellSceneTest {
protected:
    void SetUp() override
    {
        ShellSceneTest::SetUp();
        clock.setMicros(at(16, 20, 30));
        // The cache is shared by the whole process: a list left for xt:1 by another test would be
        // shown here without a request.
        NowNextCache::shared().clear();
    }
    void TearDown() override
    {
        // Requests still out are settled while the guide and the scene exist, so that no lookup is
        // left waiting on a guide that goes with the fixture. Late answers can still enter the
        // shared cache, which is why it is cleared last.
        EXPECT_TRUE(guide.answerTheRest());
        ShellSceneTest::TearDown();
        NowNextCache::shared().clear();
    }
    bool load(const QByteArray &view, const char *url)
    {
        if (!scene.load(sceneOf(view), kImports, 500, 600))
            return false;
        // The QML property holds a ProgrammeGuide pointer; the cast makes the variant carry that
        // type and not the fake's own.
        scene.object->setProperty("guide", QVariant::fromValue(static_cast<ProgrammeGuide *>(&guide)));
        scene.object->setProperty("channel", channelValue(url));
        return true;
    }
    // Turning the loader off takes the view away, and turning it on makes a new one with no state
    // of its own from before.
    void setActive(bool active) { scene.item("loader")->setProperty("active", active); }
    void setChannel(const char *url) { scene.object->setProperty("channel", channelValue(url)); }
    QQuickItem *part(const char *name) const { return scene.item(QString::fromLatin1(name)); }
    // Needs an item of that name; shown() also takes a missing one, as not shown.
    QString text(const char *name) const { return part(name)->property("text").toString(); }
    bool shown(const char *name) const
    {
        QQuickItem *item = part(name);
        return item && item->isVisible();
    }
    QVariant controller(const char *property) const
    {
        QObject *view = scene.item("view");
        QObject *c = view->property("controller").value<QObject *>();
        return c->property(property);
    }

    FakeGuide guide;
};

// Each of the three views is called "view" and bound to the root, so setting a channel there
// reaches whichever one is loaded.
const QByteArray kProgrammeList = R"(ChannelProgrammeList {
    objectName: "view"; width: 420; height: 560; guide: root.guide; channel: root.channel })";
const QByteArray kCaption = R"(NowPlayingCaption {
    objectName: "view"; width: 300; guide: root.guide; channel: root.channel; priority: 5
    fallback: Text { objectName: "fallbackText"; text: "Sport" } })";
const QByteArray kNowNext = R"(NowNextLine {
    objectName: "view"; width: 420; guide: root.guide; channel: root.channel })";

} // namespace

TEST_F(ProgrammeViewScenesTest, ProgrammeListLoadsAfterTheFirstFrameAndShowsTheNextDay)
{
    ASSERT_TRUE(load(kProgrammeList, "xt:1"));
    setActive(true);
    // Made, but nothing asked before its first frame is drawn.
    EXPECT_TRUE(guide.listAsked.empty());
    // Running the loop lets the first frame be drawn, and that sets off the load.
    ASSERT_TRUE(pumpUntil([&] { return guide.listAsked.size() == 1; }));
    EXPECT_TRUE(shown("programmeMessage"));
    EXPECT_EQ(text("programmeMessageText"), "Loading the guide…");

    // The number is the request's place in listAsked, which keeps answered requests too, so
    // answers can be given in any order.
    guide.answerList(0, {show("Evening <b>News</b>", at(16, 20), at(16, 21), QStringLiteral("Headlines & more")),
                         show("Film", at(16, 21), at(16, 23, 30)), show("Late", at(16, 23, 30), at(17, 0, 30)),
                         show("Night", at(17, 0, 30), at(17, 1)),
                         // Beyond the next 24 hours.
                         show("Far", at(17, 21), at(17, 22))});
    ASSERT_TRUE(shown("nowNextPanel"));
    EXPECT_FALSE(shown("programmeMessage"));
    EXPECT_EQ(text("onNowLabel"), "ON NOW");
    EXPECT_EQ(text("currentTitle"), "Evening <b>News</b>");
    // The default format of a QML Text would take the tags for markup; the provider's text must
    // appear as it was sent.
    EXPECT_EQ(part("currentTitle")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(text("currentTimes"), "20:00 – 21:00");
    EXPECT_EQ(text("currentDescription"), "Headlines & more");
    EXPECT_EQ(text("upNextLabel"), "UP NEXT");
    EXPECT_TRUE(shown("upcoming-2"));
    // The current programme is not counted: Film is 0, Late 1 and Night 2. Far starts at 21:00
    // tomorrow, past the limit of 20:30, so there is no 3.
    EXPECT_EQ(part("upcoming-3"), nullptr);
    // A header stands above the first programme of a new day, judged by its start: Late runs past
    // midnight but starts at 23:30 today, so TOMORROW comes with Night at 0:30.
    EXPECT_FALSE(shown("dayHeader-0"));
    EXPECT_FALSE(shown("dayHeader-1"));
    EXPECT_TRUE(shown("dayHeader-2"));
    EXPECT_EQ(text("dayHeader-2"), "TOMORROW");
}

TEST_F(ProgrammeViewScenesTest, ProgrammeListDropsTheFormerChannelsAnswerAndShowsNothingWithoutAGuide)
{
    ASSERT_TRUE(load(kProgrammeList, "xt:1"));
    setActive(true);
    ASSERT_TRUE(pumpUntil([&] { return guide.listAsked.size() == 1; }));

    setChannel("xt:2");
    // Once the first frame has passed, a new channel is asked for at once, with no need to run the
    // loop.
    ASSERT_EQ(guide.listAsked.size(), 2u);
    EXPECT_EQ(guide.listAsked[1].url, "xt:2");
    guide.answerList(0, {show("Old channel", at(16, 20), at(16, 21))});
    EXPECT_FALSE(shown("nowNextPanel"));
    EXPECT_EQ(text("programmeMessageText"), "Loading the guide…");
    guide.answerList(1, {show("New channel", at(16, 20), at(16, 21))});
    EXPECT_EQ(text("currentTitle"), "New channel");

    // A channel of an M3U playlist: no panel at all, and nothing asked.
    setChannel("http://host/m3u/3");
    // Gives a wrong request time to show itself before the count is checked.
    pumpUntil([] { return false; }, 30);
    EXPECT_EQ(guide.listAsked.size(), 2u);
    EXPECT_FALSE(scene.item("view")->isVisible());
    // No height either, so that a layout around the view keeps no empty space for it.
    EXPECT_EQ(scene.item("view")->implicitHeight(), 0);
}

TEST_F(ProgrammeViewScenesTest, ProgrammeListReloadsSilentlyAtTheTickAfterItsProgrammeEnds)
{
    ASSERT_TRUE(load(kProgrammeList, "xt:1"));
    setActive(true);
    ASSERT_TRUE(pumpUntil([&] { return guide.listAsked.size() == 1; }));
    guide.answerList(0, {show("Evening", at(16, 20), at(16, 21)), show("Film", at(16, 21), at(16, 23))});

    // Ticks while the programme lasts only redraw.
    scheduler.advance(std::chrono::minutes(29));
    EXPECT_EQ(guide.listAsked.size(), 1u);
    EXPECT_EQ(text("currentTitle"), "Evening");

    // 21:00: the list moves on by itself, and, with nothing of the list on, asks again without
    // showing the loading line.
    scheduler.advance(std::chrono::seconds(60));
    EXPECT_EQ(text("currentTitle"), "Film");
    EXPECT_EQ(guide.listAsked.size(), 1u);
    scheduler.advance(std::chrono::hours(2));
    // The second request is still unanswered here, so what is checked next is the old list during
    // a silent reload.
    ASSERT_EQ(guide.listAsked.size(), 2u);
    EXPECT_TRUE(shown("nowNextPanel"));
    EXPECT_FALSE(shown("programmeMessage"));
    EXPECT_EQ(text("noCurrent"), "Current programme unavailable.");
    EXPECT_TRUE(shown("noCurrent"));
}

TEST_F(ProgrammeViewScenesTest, CaptionAsksAgainAtTheMinuteTickAfterItsProgrammeEnds)
{
    ASSERT_TRUE(load(kCaption, "xt:1"));
    setActive(true);
    ASSERT_TRUE(pumpUntil([&] { return guide.nowAsked.size() == 1; }));
    // The view's priority must reach the guide, which orders waiting lookups by it.
    EXPECT_EQ(guide.nowAsked[0].priority, 5);
    EXPECT_TRUE(shown("fallbackText"));
    guide.answerNow(0, show("Match <i>live</i>", at(16, 20), at(16, 20, 45)));
    EXPECT_TRUE(shown("captionTitle"));
    EXPECT_FALSE(shown("fallbackText"));
    EXPECT_EQ(text("captionTitle"), "Match <i>live</i>");
    EXPECT_EQ(part("captionTitle")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(part("captionProgress")->height(), 2);

    // 20:44, one minute before the end: the tick has no reason to ask.
    scheduler.advance(std::chrono::minutes(14));
    EXPECT_EQ(guide.nowAsked.size(), 1u);
    EXPECT_TRUE(shown("captionTitle"));
    // The tick of 20:45: the programme is over, the fallback shows and the caption asks again.
    scheduler.advance(std::chrono::minutes(1));
    EXPECT_EQ(guide.nowAsked.size(), 2u);
    EXPECT_TRUE(shown("fallbackText"));
    // The new lookup belongs to the channel still shown, so the source must go on serving it.
    EXPECT_TRUE(guide.nowAsked[1].wanted());
}

TEST_F(ProgrammeViewScenesTest, CaptionDropsTheFormerChannelsAnswerAndAnM3uChannelShowsTheFallback)
{
    ASSERT_TRUE(load(kCaption, "xt:1"));
    setActive(true);
    ASSERT_TRUE(pumpUntil([&] { return guide.nowAsked.size() == 1; }));
    setChannel("xt:2");
    ASSERT_EQ(guide.nowAsked.size(), 2u);
    // The source no longer serves the first lookup once it waits for its turn.
    EXPECT_FALSE(guide.nowAsked[0].wanted());
    // Being unwanted stops a lookup that waits for its turn, but one already at the panel is
    // answered all the same, so the caption has to drop the answer itself.
    guide.answerNow(0, show("Former", at(16, 20), at(16, 21)));
    EXPECT_FALSE(shown("captionTitle"));
    guide.answerNow(1, show("Current", at(16, 20), at(16, 21)));
    EXPECT_EQ(text("captionTitle"), "Current");

    setChannel("http://host/m3u/3");
    pumpUntil([] { return false; }, 30);
    EXPECT_EQ(guide.nowAsked.size(), 2u);
    EXPECT_TRUE(shown("fallbackText"));
    EXPECT_FALSE(shown("captionTitle"));

    // A caption that goes makes its lookup unwanted.
    setChannel("xt:4");
    ASSERT_EQ(guide.nowAsked.size(), 3u);
    setActive(false);
    // The loader deletes its view later, through a posted event. No loop runs at this point, so
    // the event is delivered by hand; before that the view, and with it the lookup, would still
    // count as wanted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guide.nowAsked[2].wanted());
}

TEST_F(ProgrammeViewScenesTest, NowNextLineReusesTheSharedListForTwentyMinutes)
{
    const Programmes first = {show("Now show", at(16, 20), at(16, 21)), show("Next show", at(16, 21), at(16, 22))};
    ASSERT_TRUE(load(kNowNext, "xt:1"));
    setActive(true);
    // Unlike the other two views, this one asks as soon as it is made, without waiting for a
    // frame.
    ASSERT_EQ(guide.listAsked.size(), 1u);
    guide.answerList(0, first);
    EXPECT_EQ(text("nowTitle"), "Now show");
    EXPECT_EQ(text("nowTimes"), "20:00 – 21:00");
    // The time in this line is the start of the next programme.
    EXPECT_EQ(text("nextLine"), "21:00  Next · Next show");

    // Opened again 10 minutes later: the cached list at once, nothing asked.
    setActive(false);
    clock.advanceSeconds(600);
    setActive(true);
    EXPECT_EQ(guide.listAsked.size(), 1u);
    EXPECT_TRUE(shown("view"));
    EXPECT_EQ(text("nowTitle"), "Now show");

    // Another channel is asked for; back to the first, it is there at once from the cache.
    setChannel("xt:2");
    ASSERT_EQ(guide.listAsked.size(), 2u);
    // Nothing is cached for this channel yet, so the line hides instead of keeping the former
    // channel's titles.
    EXPECT_FALSE(shown("view"));
    setChannel("xt:1");
    EXPECT_EQ(guide.listAsked.size(), 2u);
    EXPECT_EQ(text("nowTitle"), "Now show");
    // The late answer for the second channel is cached, not shown.
    guide.answerList(1, {show("Second", at(16, 20), at(16, 21))});
    EXPECT_EQ(text("nowTitle"), "Now show");
    setChannel("xt:2");
    // The late answer was stored under its own channel, so coming back to that channel needs no
    // third request.
    EXPECT_EQ(guide.listAsked.size(), 2u);
    EXPECT_EQ(text("nowTitle"), "Second");

    // Past 20 minutes the first channel's list is asked again (and shown meanwhile).
    setActive(false);
    // With the 10 minutes before, the first list is now 21 minutes old. It is 20:51, so Now show
    // is still on and the old list can be shown while the new one is on its way.
    clock.advanceSeconds(11 * 60);
    // Set while the loader is off; otherwise the view would start on xt:2 and could ask for that
    // one first.
    scene.object->setProperty("channel", channelValue("xt:1"));
    setActive(true);
    EXPECT_EQ(guide.listAsked.size(), 3u);
    EXPECT_EQ(text("nowTitle"), "Now show");
}

TEST_F(ProgrammeViewScenesTest, NowNextLineInFrench)
{
    // Both live only as long as this test body, which ends before TearDown, so the scene and the
    // app must let go of them below.
    MemoryPreferenceStore preferences;
    LanguageHolder language{preferences};
    app.setLanguageHolder(&language);
    // Set before the scene is loaded, so the view is made in French from the start.
    language.setLanguage(QStringLiteral("fr"));
    ASSERT_TRUE(load(kNowNext, "xt:1"));
    setActive(true);
    guide.answerList(0, {show("Journal", at(16, 20), at(16, 21)), show("Film", at(16, 21, 5), at(16, 22))});
    // The label is translated, the title is not. Journal ends at 21:00 and Film starts at 21:05,
    // so the line must show the start of the next one, not the end of the current one.
    EXPECT_EQ(text("nextLine"), "21:05  Ensuite · Film");
    // The scene goes first, while the language holder its texts may read still exists; then the
    // app drops its pointer, and the language code is cleared so that later tests do not run in
    // French.
    scene.reset();
    app.setLanguageHolder(nullptr);
    setCurrentLanguageCode(std::nullopt);
}

/*
 * Drives a NowPlayingState through channel changes, loads and minute ticks, and checks what it
 * shows and when it asks for a programme. The state asks through the coroutine that FakeLookup
 * hands out, which parks each request on a promise until the test answers it by index. That lets a
 * test leave a lookup out, move the channel, and then answer late or out of order. The fixture
 * holds the clock and the lookup, so both outlive the states created in the test bodies.
 */
#include "sources/now_playing_state.h"

#include "base/clock.h"
#include "support/async.h"

#include <QDateTime>
#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <deque>

using namespace telvora;
using telvora::test::pumpUntil;

namespace {

// Local time on one fixed day in microseconds: the millisecond count is multiplied by 1000, so
// at(20, 30) is 1,800,000,000 above at(20).
qint64 at(int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute)).toMSecsSinceEpoch() * 1000;
}

struct Asked {
    QString url;
    int priority;
    StillWanted wanted;
    std::shared_ptr<QPromise<ProgrammePtr>> promise;
};

// The programme source's lookup, answered by the test in the order asked.
class FakeLookup {
public:
    NowPlayingState::Request request()
    {
        return [this](ChannelPtr channel, int priority, StillWanted wanted) -> QCoro::Task<ProgrammePtr> {
            auto promise = std::make_shared<QPromise<ProgrammePtr>>();
            promise->start();
            // The record and the waiting coroutine share the promise, so answer() can finish it
            // later. Records stay after they are answered, so an index keeps its meaning through a
            // test.
            asked.push_back({channel->url(), priority, wanted, promise});
            auto reply = promise->future();
            co_return co_await reply;
        };
    }
    void answer(size_t i, ProgrammePtr programme)
    {
        asked[i].promise->addResult(std::move(programme));
        asked[i].promise->finish();
        // The condition never holds, so only the limit ends the wait; the resumed coroutine gets
        // its turn before the test checks the state.
        pumpUntil([] { return false; }, 20);
    }

    std::deque<Asked> asked;
};

ChannelPtr channel(const char *url)
{
    return std::make_shared<Channel>(QStringLiteral("News"), QString::fromLatin1(url));
}

bool guidedUrl(const Channel &c) { return c.url().startsWith(QLatin1String("xt:")); }

ProgrammePtr show(const char *title, qint64 start, qint64 stop)
{
    return std::make_shared<Programme>(QString::fromUtf8(title), start, stop);
}

class NowPlayingStateTest : public ::testing::Test {
protected:
    void SetUp() override { setAppClock(&clock); }
    // The app clock was given a pointer to a member, so it is cleared before the fixture is
    // destroyed.
    void TearDown() override { setAppClock(nullptr); }

    ManualClock clock{at(20, 30)};
    FakeLookup lookup;
};

} // namespace

TEST_F(NowPlayingStateTest, AsksAgainAtTheFirstMinuteTickAfterTheProgrammeEnds)
{
    NowPlayingState state(lookup.request(), guidedUrl, 7);
    state.setChannel(channel("xt:1"));
    state.load();
    ASSERT_EQ(lookup.asked.size(), 1u);
    EXPECT_EQ(lookup.asked[0].priority, 7);
    lookup.answer(0, show("news", at(20), at(21)));
    ASSERT_TRUE(state.shown());

    state.minuteTick(at(20, 59));
    EXPECT_EQ(lookup.asked.size(), 1u);
    EXPECT_TRUE(state.shown());
    // The stop time itself counts as ended: at 20:59 the news stays, at 21:00 it goes.
    state.minuteTick(at(21));
    EXPECT_FALSE(state.shown());  // the fallback while it asks
    ASSERT_EQ(lookup.asked.size(), 2u);
    lookup.answer(1, nullptr);
    // Nothing on: further ticks ask nothing.
    state.minuteTick(at(21, 1));
    state.minuteTick(at(21, 2));
    EXPECT_EQ(lookup.asked.size(), 2u);
}

TEST_F(NowPlayingStateTest, AnswersForAnEarlierChannelOrAGoneCaptionAreDropped)
{
    auto state = std::make_unique<NowPlayingState>(lookup.request(), guidedUrl, 0);
    state->setChannel(channel("xt:1"));
    state->load();
    state->setChannel(channel("xt:2"));
    // Once loaded, a channel change asks at once, without another load().
    ASSERT_EQ(lookup.asked.size(), 2u);
    EXPECT_FALSE(lookup.asked[0].wanted());
    EXPECT_TRUE(lookup.asked[1].wanted());
    lookup.answer(1, show("second", at(20), at(21)));
    lookup.answer(0, show("first", at(20), at(21)));
    ASSERT_TRUE(state->shown());
    EXPECT_EQ(state->shown()->title(), QStringLiteral("second"));

    state->setChannel(channel("xt:3"));
    ASSERT_EQ(lookup.asked.size(), 3u);
    state.reset();
    EXPECT_FALSE(lookup.asked[2].wanted());
    lookup.answer(2, show("late", at(20), at(21)));  // finds the caption gone
}

TEST_F(NowPlayingStateTest, AChannelWithoutAGuideShowsTheFallbackAndAsksNothing)
{
    NowPlayingState state(lookup.request(), guidedUrl, 0);
    state.setChannel(channel("http://m3u/1"));
    state.load();
    state.minuteTick(at(21));
    EXPECT_FALSE(state.shown());
    EXPECT_TRUE(lookup.asked.empty());
}

TEST_F(NowPlayingStateTest, ALookupOutWhenTheChannelMovesToOneWithoutAGuideIsDropped)
{
    NowPlayingState state(lookup.request(), guidedUrl, 0);
    state.setChannel(channel("xt:1"));
    state.load();
    state.setChannel(channel("http://m3u/2"));
    ASSERT_EQ(lookup.asked.size(), 1u);
    // The new channel asks nothing, so no newer request replaces the old one, yet the old one must
    // still become unwanted.
    EXPECT_FALSE(lookup.asked[0].wanted());
    lookup.answer(0, show("xtream programme", at(20), at(21)));
    EXPECT_FALSE(state.shown());
}

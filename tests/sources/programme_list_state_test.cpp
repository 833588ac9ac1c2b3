/*
 * Drives a ChannelProgrammeState by hand, with a fake guide for its requests and a manual clock
 * for its ticks, so that answers, failures and the passing of time come in the order a test sets.
 * The state calls the request function, which notes the url and parks a promise; the test later
 * settles the oldest promise and runs the loop, so that the waiting coroutine goes on. The fixture
 * makes its clock the app clock before a test builds a state.
 */
#include "sources/programme_list_state.h"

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

qint64 at(int hour, int minute = 0)
{
    // Local time in microseconds, the unit of the clock and the programmes: the milliseconds from
    // QDateTime times 1000.
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute)).toMSecsSinceEpoch() * 1000;
}

// A short guide answered by the test, one request at a time, in the order asked.
class FakeGuide {
public:
    ChannelProgrammeState::Request request()
    {
        return [this](ChannelPtr channel) -> QCoro::Task<std::vector<ProgrammePtr>> {
            // QCoro tasks start at once, so the url is in the list as soon as the state asks,
            // before the first suspension.
            asked.push_back(channel->url());
            auto promise = std::make_shared<QPromise<std::vector<ProgrammePtr>>>();
            promise->start();
            // The queue shares ownership, because a QPromise destroyed before it finishes cancels
            // its future.
            pending.push_back(promise);
            auto reply = promise->future();
            co_return co_await reply;
        };
    }
    void answer(std::vector<ProgrammePtr> programmes)
    {
        // A request must be out, as front() on an empty deque is undefined.
        auto promise = pending.front();
        pending.pop_front();
        promise->addResult(std::move(programmes));
        promise->finish();
        pumpUntil([] { return false; }, 20);
    }
    void fail()
    {
        auto promise = pending.front();
        pending.pop_front();
        // Rethrown by the co_await in the request, so the state sees the request itself fail.
        promise->setException(std::make_exception_ptr(std::runtime_error("offline")));
        promise->finish();
        pumpUntil([] { return false; }, 20);
    }

    std::vector<QString> asked;
    std::deque<std::shared_ptr<QPromise<std::vector<ProgrammePtr>>>> pending;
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

class ProgrammeListStateTest : public ::testing::Test {
protected:
    void SetUp() override { setAppClock(&clock); }
    void TearDown() override { setAppClock(nullptr); }

    // 20:30 falls inside the shows from 20:00 to 21:00, so those are the current ones.
    ManualClock clock{at(20, 30)};
    FakeGuide guide;
};

} // namespace

TEST_F(ProgrammeListStateTest, LoadsThenReloadsSilentlyWhenNothingIsOnAnyMore)
{
    ChannelProgrammeState state(guide.request(), guidedUrl);
    state.setChannel(channel("xt:1"));
    EXPECT_TRUE(guide.asked.empty());  // the first load waits for the first frame
    state.load();
    EXPECT_EQ(state.status(), ChannelProgrammeState::Status::loading);
    guide.answer({show("news", at(20), at(21)), show("film", at(21), at(23))});
    ASSERT_EQ(state.status(), ChannelProgrammeState::Status::ready);
    EXPECT_EQ(state.split().current->title(), QStringLiteral("news"));

    // Ticks while a programme is on redraw without asking.
    clock.setMicros(at(22));
    state.tick();
    // 22:00 is within the film's 21:00 to 23:00, so the list in hand still has an answer.
    EXPECT_EQ(guide.asked.size(), 1u);
    EXPECT_EQ(state.split().current->title(), QStringLiteral("film"));

    // Past the list's end: a silent reload that keeps the list when it fails.
    clock.setMicros(at(23, 10));
    state.tick();
    ASSERT_EQ(guide.asked.size(), 2u);
    EXPECT_EQ(state.status(), ChannelProgrammeState::Status::ready);
    guide.fail();
    EXPECT_EQ(state.status(), ChannelProgrammeState::Status::ready);

    // A failure that is not silent shows unavailable; so does an empty answer.
    state.load();
    guide.fail();
    EXPECT_EQ(state.status(), ChannelProgrammeState::Status::unavailable);
    state.load();
    guide.answer({});
    EXPECT_EQ(state.status(), ChannelProgrammeState::Status::unavailable);
}

TEST_F(ProgrammeListStateTest, StaleAnswersAreDroppedAfterAChannelChangeAndAfterTheEnd)
{
    auto state = std::make_unique<ChannelProgrammeState>(guide.request(), guidedUrl);
    state->setChannel(channel("xt:1"));
    state->load();
    state->setChannel(channel("xt:2"));  // asks at once
    ASSERT_EQ(guide.asked, (std::vector<QString>{QStringLiteral("xt:1"), QStringLiteral("xt:2")}));
    // Settles the request for xt:1 while the state is on xt:2, so the status must stay loading,
    // not turn ready.
    guide.answer({show("old channel", at(20), at(21))});
    EXPECT_EQ(state->status(), ChannelProgrammeState::Status::loading);
    guide.answer({show("new channel", at(20), at(21))});
    EXPECT_EQ(state->split().current->title(), QStringLiteral("new channel"));

    // The panel goes before its answer comes: nothing is touched.
    int changes = 0;
    state->setOnChanged([&] { ++changes; });
    state->load(true);
    state.reset();
    guide.answer({show("late", at(20), at(21))});
    // The callback was set before the silent load, so the start of that load must report no change
    // either.
    EXPECT_EQ(changes, 0);
}

TEST_F(ProgrammeListStateTest, AChannelWithoutAGuideAsksNothing)
{
    ChannelProgrammeState state(guide.request(), guidedUrl);
    state.setChannel(channel("http://m3u/1"));
    state.load();
    state.setChannel(channel("http://m3u/2"));
    EXPECT_FALSE(state.guided());
    EXPECT_TRUE(guide.asked.empty());
}

TEST_F(ProgrammeListStateTest, AnAnswerOutWhenTheChannelMovesToOneWithoutAGuideIsDropped)
{
    ChannelProgrammeState state(guide.request(), guidedUrl);
    state.setChannel(channel("xt:1"));
    state.load();
    state.setChannel(channel("http://m3u/2"));
    // The move itself asks nothing, so the one request out is that for xt:1, and its answer must
    // leave the state as it was.
    guide.answer({show("xtream programme", at(20), at(21))});
    EXPECT_EQ(state.status(), ChannelProgrammeState::Status::loading);
    EXPECT_FALSE(state.split().current);
}

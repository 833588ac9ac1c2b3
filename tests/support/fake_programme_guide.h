#pragma once
// A programme guide whose requests wait for the test: channels whose address starts with "xt:"
// have a guide; the test answers each request, in any order.

#include "sources/programme_guide.h"
#include "support/async.h"

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace telvora::test {

using Programmes = std::vector<ProgrammePtr>;

// Microseconds of a local time in December 2026.
inline qint64 at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute)).toMSecsSinceEpoch() * 1000;
}

inline ProgrammePtr show(const char *title, qint64 start, qint64 stop,
                         std::optional<QString> description = std::nullopt)
{
    return std::make_shared<Programme>(QString::fromUtf8(title), start, stop, std::move(description));
}

class FakeGuide : public ProgrammeGuide {
    // A request whose waiter has not resumed yet, counted while it lives.
    struct Waiting {
        std::shared_ptr<int> count;
        explicit Waiting(std::shared_ptr<int> counter) : count(std::move(counter)) { ++*count; }
        ~Waiting() { --*count; }
    };

public:
    struct ListAsked {
        QString url;
        std::shared_ptr<QPromise<Programmes>> promise;
    };
    struct NowAsked {
        QString url;
        int priority;
        StillWanted wanted;
        std::shared_ptr<QPromise<ProgrammePtr>> promise;
    };

    bool isGuided(const Channel &channel) const override { return channel.url().startsWith(QLatin1String("xt:")); }
    QCoro::Task<ProgrammePtr> currentProgramme(ChannelPtr channel, int priority, StillWanted wanted) override
    {
        auto promise = std::make_shared<QPromise<ProgrammePtr>>();
        promise->start();
        nowAsked.push_back({channel->url(), priority, std::move(wanted), promise});
        const Waiting waiting(m_running);
        auto reply = promise->future();
        co_return co_await reply;
    }
    QCoro::Task<Programmes> shortEpg(ChannelPtr channel) override
    {
        auto promise = std::make_shared<QPromise<Programmes>>();
        promise->start();
        listAsked.push_back({channel->url(), promise});
        const Waiting waiting(m_running);
        auto reply = promise->future();
        co_return co_await reply;
    }

    template <typename Promise, typename Value>
    static void settle(Promise &promise, Value value)
    {
        promise->addResult(std::move(value));
        promise->finish();
        pumpUntil([] { return false; }, 30);
    }
    void answerList(size_t i, Programmes programmes) { settle(listAsked.at(i).promise, std::move(programmes)); }
    void answerNow(size_t i, ProgrammePtr programme) { settle(nowAsked.at(i).promise, std::move(programme)); }

    // For the test's end, while its views are still there: every request the test left waiting
    // is answered with nothing, and true once each waiter has resumed, so that none stays
    // suspended (and its frame held) past the test.
    bool answerTheRest()
    {
        for (ListAsked &asked : listAsked) {
            if (!asked.promise->future().isFinished()) {
                asked.promise->addResult(Programmes{});
                asked.promise->finish();
            }
        }
        for (NowAsked &asked : nowAsked) {
            if (!asked.promise->future().isFinished()) {
                asked.promise->addResult(ProgrammePtr());
                asked.promise->finish();
            }
        }
        return pumpUntil([running = m_running] { return *running == 0; });
    }

    std::deque<ListAsked> listAsked;
    std::deque<NowAsked> nowAsked;

private:
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
};

// Answers every request at once: the programmes of the channel's address, or none.
class ReadyGuide : public ProgrammeGuide {
public:
    bool isGuided(const Channel &channel) const override { return channel.url().startsWith(QLatin1String("xt:")); }
    QCoro::Task<ProgrammePtr> currentProgramme(ChannelPtr channel, int, StillWanted) override
    {
        // Copies: the task moves what it is given from an lvalue that is not const.
        const auto it = lists.find(channel->url());
        if (it == lists.end() || it->second.empty())
            co_return ProgrammePtr();
        ProgrammePtr first = it->second.front();
        co_return first;
    }
    QCoro::Task<Programmes> shortEpg(ChannelPtr channel) override
    {
        const auto it = lists.find(channel->url());
        Programmes programmes = it == lists.end() ? Programmes{} : it->second;
        co_return programmes;
    }

    std::map<QString, Programmes> lists;
};

} // namespace telvora::test

/*
 * Answers the player bridge's channel traffic inside the test process. A message enters through
 * send, which logs the call and sets up a handler for a per-player channel that has none, then
 * goes on to the base class and from there to the handler for its channel. The scripted answers
 * are looked up when a call arrives, so they must be set before the call they are meant for.
 */
#pragma once
// A native player end for tests: it records every call on every channel and answers `create`
// and `viewCreate` as scripted; other calls answer null. Answers can be held and given later.

#include "player/bridge/channels.h"
#include "player/bridge/exo_bridge_player.h"

#include <deque>
#include <optional>
#include <variant>

namespace telvora::test {

struct RecordedCall {
    QString channel;
    QString method;
    QVariant arguments;
};

struct Held {}; // answer later, through release()

using ScriptedAnswer = std::variant<QVariant, PlatformError, MethodResult::Kind, Held>;

class ScriptedNativeEnd : public PlatformChannels {
public:
    ScriptedNativeEnd()
    {
        setMethodHandler(kExoChannel, [this](const QString &method, const QVariant &args, Result result) {
            if (method == QLatin1String("create"))
                answer(createAnswer, std::move(result));
            else if (method == QLatin1String("viewCreate"))
                answer(viewAnswer, std::move(result));
            else
                result(MethodResult::success({}));
        });
    }

    // A message that does not decode as a method call is left out of the log but is still
    // forwarded.
    void send(const QString &channel, const QByteArray &message, Reply reply) override
    {
        if (auto call = method_codec::decodeCall(message))
            calls.push_back({channel, call->first, call->second});
        // The per-player channels exist on this end once an id was given.
        if (channel.startsWith(kExoPlayerChannelPrefix) && !hasChannel(channel))
            setMethodHandler(channel, [](const QString &, const QVariant &, Result r) { r(MethodResult::success({})); });
        // Both handlers are set before the forwarding below, so the first message on a new channel
        // already finds one. The hasChannel check keeps a handler that a test set itself.
        if (channel.startsWith(kExoEventChannelPrefix) && !hasChannel(channel))
            setStreamHandler(channel, [](bool) {});
        PlatformChannels::send(channel, message, std::move(reply));
    }

    // Gives the oldest held answer.
    void release(const MethodResult &result)
    {
        // The reply leaves the queue before it runs, so a reply that causes another held call
        // finds the queue in order. Something must be held: front() on an empty deque is
        // undefined.
        Result r = std::move(held.front());
        held.pop_front();
        r(result);
    }

    QList<RecordedCall> on(const QString &channel) const
    {
        QList<RecordedCall> out;
        for (const RecordedCall &c : calls)
            if (c.channel == channel)
                out.append(c);
        return out;
    }
    QStringList methods(const QString &channel) const
    {
        QStringList out;
        for (const RecordedCall &c : on(channel))
            out.append(c.method);
        return out;
    }
    bool anyPerPlayerTraffic() const
    {
        // Event channels count as well, since everything but the shared channel does.
        for (const RecordedCall &c : calls)
            if (c.channel != kExoChannel)
                return true;
        return false;
    }

    ScriptedAnswer createAnswer = QVariant(qint64(7));
    ScriptedAnswer viewAnswer = QVariant(qint64(70));
    QList<RecordedCall> calls;
    std::deque<Result> held;

private:
    // A Kind is answered as missing whatever its value; Held parks the reply behind those already
    // waiting.
    void answer(const ScriptedAnswer &a, Result result)
    {
        if (const auto *v = std::get_if<QVariant>(&a))
            result(MethodResult::success(*v));
        else if (const auto *e = std::get_if<PlatformError>(&a))
            result(MethodResult::failure(*e));
        else if (std::holds_alternative<MethodResult::Kind>(a))
            result(MethodResult::missing());
        else
            held.push_back(std::move(result));
    }
};

} // namespace telvora::test

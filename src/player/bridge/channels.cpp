/*
 * Carries method calls and event streams as byte messages between the program and a native player
 * end. A call travels as a method name plus arguments and comes back as an envelope whose first
 * byte tells success from error; a reply without bytes means that nobody handles the channel.
 * Event streams send the same envelopes the other way, between a `listen` and a `cancel` call on
 * the stream's own channel. PlatformChannels plays the native end inside this process: it decodes
 * calls on a later turn of the event loop and delivers events only while the channel's listening
 * flag is set.
 */
#include "player/bridge/channels.h"

#include "player/bridge/value_codec.h"

#include <QCoreApplication>
#include <QTimer>

namespace telvora {
namespace method_codec {
namespace {
constexpr char kSuccess = 0;
constexpr char kError = 1;
} // namespace

QByteArray encodeCall(const QString &method, const QVariant &arguments)
{
    QByteArray out;
    encodeChannelValue(QVariant(method), out);
    // An empty array is the failure sign that invokeMethod tests for, so a half-written call is
    // not sent.
    if (!encodeChannelValue(arguments, out))
        return {};
    return out;
}

std::optional<std::pair<QString, QVariant>> decodeCall(const QByteArray &bytes)
{
    qsizetype pos = 0;
    auto method = decodeChannelValue(bytes, pos);
    if (!method || method->typeId() != QMetaType::QString)
        return std::nullopt;
    auto arguments = decodeChannelValue(bytes, pos);
    // The two values must use up the bytes exactly; anything left over makes the whole call
    // invalid.
    if (!arguments || pos != bytes.size())
        return std::nullopt;
    return std::pair{method->toString(), *arguments};
}

QByteArray encodeSuccess(const QVariant &value)
{
    QByteArray out(1, kSuccess);
    // A value that cannot be encoded still gives an envelope, an error one, so the asker is
    // answered; the partly filled `out` is dropped.
    if (!encodeChannelValue(value, out))
        return encodeError({QStringLiteral("bad-value"), QStringLiteral("answer outside the value model"), {}});
    return out;
}

QByteArray encodeError(const PlatformError &error)
{
    QByteArray out(1, kError);
    encodeChannelValue(QVariant(error.code), out);
    // A null message travels as a null value, which decodeEnvelope turns back into an empty text.
    encodeChannelValue(error.message.isNull() ? QVariant() : QVariant(error.message), out);
    if (!encodeChannelValue(error.details, out))
        encodeChannelValue(QVariant(), out);
    return out;
}

std::optional<MethodResult> decodeEnvelope(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // Byte 0 is the status, so the encoded values begin at 1.
    qsizetype pos = 1;
    if (bytes[0] == kSuccess) {
        auto v = decodeChannelValue(bytes, pos);
        if (!v || pos != bytes.size())
            return std::nullopt;
        return MethodResult::success(*v);
    }
    if (bytes[0] != kError)
        return std::nullopt;
    auto code = decodeChannelValue(bytes, pos);
    // Each part is decoded only if the one before it was, so `details` being set proves that
    // `code` and `message` are set too.
    auto message = code ? decodeChannelValue(bytes, pos) : std::nullopt;
    auto details = message ? decodeChannelValue(bytes, pos) : std::nullopt;
    if (!details || pos != bytes.size() || code->typeId() != QMetaType::QString)
        return std::nullopt;
    return MethodResult::failure({code->toString(), message->toString(), *details});
}

} // namespace method_codec

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments, Done done) const
{
    const QByteArray call = method_codec::encodeCall(method, arguments);
    if (call.isEmpty()) {
        // Even this local failure waits for the event loop, so the caller's `done` does not run
        // before invokeMethod has returned.
        QTimer::singleShot(0, QCoreApplication::instance(), [done] {
            if (done)
                done(MethodResult::failure({QStringLiteral("bad-arguments"), {}, {}}));
        });
        return;
    }
    m_messenger->send(m_name, call, [done](std::optional<QByteArray> reply) {
        if (!done)
            return;
        if (!reply) {
            done(MethodResult::missing());
            return;
        }
        auto result = method_codec::decodeEnvelope(*reply);
        done(result ? *result : MethodResult::failure({QStringLiteral("bad-envelope"), {}, {}}));
    });
}

std::unique_ptr<EventChannel::Subscription> EventChannel::listen(OnEvent onEvent, OnError onError,
                                                                 OnDone onDone) const
{
    auto subscription = std::make_unique<Subscription>();
    subscription->m_messenger = m_messenger;
    subscription->m_name = m_name;
    subscription->m_active = true;
    subscription->m_alive = std::make_shared<bool>(true);
    // The subscription owns the flag and the callbacks only watch it: cancelling or destroying the
    // subscription expires it, and messages still on their way are then ignored.
    std::weak_ptr<bool> alive = subscription->m_alive;
    // Set before `listen` goes out, so that an event sent right after the native end accepts finds
    // its handler.
    m_messenger->setMessageHandler(m_name, [alive, onEvent, onError, onDone](const QByteArray &message, BinaryMessenger::Reply reply) {
        if (reply)
            reply(QByteArray());
        if (alive.expired())
            return;
        // Empty means the end of the stream. No event can be mistaken for it, because an envelope
        // holds at least its status byte.
        if (message.isEmpty()) {
            if (onDone)
                onDone();
            return;
        }
        auto envelope = method_codec::decodeEnvelope(message);
        if (!envelope)
            return;
        if (envelope->ok()) {
            if (onEvent)
                onEvent(envelope->value);
        } else if (onError) {
            onError(envelope->error);
        }
    });
    MethodChannel(m_messenger, m_name)
        .invokeMethod(QStringLiteral("listen"), QVariant(), [alive, onError](const MethodResult &r) {
            if (!r.ok() && !alive.expired() && onError)
                onError(r.kind == MethodResult::Kind::error ? r.error : PlatformError{QStringLiteral("missing-plugin"), {}, {}});
        });
    return subscription;
}

void EventChannel::Subscription::cancel(std::function<void()> done)
{
    if (!m_active) {
        if (done)
            done();
        return;
    }
    // Cleared first, so that a second cancel sends nothing and just runs its own `done`.
    m_active = false;
    m_alive.reset();
    m_messenger->setMessageHandler(m_name, {});
    MethodChannel(m_messenger, m_name).invokeMethod(QStringLiteral("cancel"), QVariant(), [done](const MethodResult &) {
        if (done)
            done();
    });
}

// ---- The in-process native side

void PlatformChannels::send(const QString &channel, const QByteArray &message, Reply reply)
{
    // Always answered from the event loop, as a real native end would.
    QTimer::singleShot(0, this, [this, channel, message, reply] {
        // Turns a result into reply bytes; a missing handler becomes nullopt, which invokeMethod
        // turns back into `missing()`.
        auto answer = [reply](const MethodResult &r) {
            if (!reply)
                return;
            if (r.kind == MethodResult::Kind::missingPlugin)
                reply(std::nullopt);
            else
                reply(r.ok() ? method_codec::encodeSuccess(r.value) : method_codec::encodeError(r.error));
        };
        const auto call = method_codec::decodeCall(message);
        if (m_streams.contains(channel)) {
            if (!call) {
                answer(MethodResult::failure({QStringLiteral("bad-call"), {}, {}}));
                return;
            }
            const bool listening = call->first == QLatin1String("listen");
            if (!listening && call->first != QLatin1String("cancel")) {
                answer(MethodResult::missing());
                return;
            }
            // The flag must be set before the handler runs, since a handler that sends its first
            // event at once would otherwise have it dropped by deliver.
            m_listening[channel] = listening;
            const StreamHandler handler = m_streams.value(channel);
            answer(MethodResult::success({}));
            if (handler)
                handler(listening);
            return;
        }
        const MethodHandler handler = m_methods.value(channel);
        if (!handler) {
            answer(MethodResult::missing());
            return;
        }
        // Checked after the handler lookup, so unreadable bytes on an unknown channel count as
        // missing, not as `bad-call`.
        if (!call) {
            answer(MethodResult::failure({QStringLiteral("bad-call"), {}, {}}));
            return;
        }
        // The handler gets its own copy of `answer` and may keep it to answer later.
        handler(call->first, call->second, answer);
    });
}

void PlatformChannels::setMessageHandler(const QString &channel, Handler handler)
{
    if (handler)
        m_engineHandlers.insert(channel, std::move(handler));
    else
        m_engineHandlers.remove(channel);
}

void PlatformChannels::setMethodHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_methods.insert(channel, std::move(handler));
    else
        m_methods.remove(channel);
}

void PlatformChannels::setStreamHandler(const QString &channel, StreamHandler handler)
{
    if (handler) {
        m_streams.insert(channel, std::move(handler));
    } else {
        m_streams.remove(channel);
        // Without the flag, deliver drops events until a new `listen`. Replacing a handler, by
        // contrast, keeps the flag.
        m_listening.remove(channel);
    }
}

void PlatformChannels::sendEvent(const QString &channel, const QVariant &event)
{
    deliver(channel, method_codec::encodeSuccess(event));
}

void PlatformChannels::sendEventError(const QString &channel, const PlatformError &error)
{
    deliver(channel, method_codec::encodeError(error));
}

void PlatformChannels::endStream(const QString &channel)
{
    deliver(channel, QByteArray());
}

void PlatformChannels::deliver(const QString &channel, const QByteArray &message)
{
    if (!m_listening.value(channel))
        return;
    QTimer::singleShot(0, this, [this, channel, message] {
        // Looked up at delivery, not when the event was sent: an event queued before a cancel
        // finds no handler and is dropped.
        const Handler handler = m_engineHandlers.value(channel);
        if (handler)
            handler(message, {});
    });
}

} // namespace telvora

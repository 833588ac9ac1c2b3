#pragma once
// Named channels between the program and a native player end: the byte messenger, method
// calls with their answers, and event streams. Everything runs on the owner's thread and every
// answer arrives later, never inside the call that asked.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace telvora {

struct PlatformError {
    QString code;
    QString message;
    QVariant details;
    bool operator==(const PlatformError &) const = default;
};

// The answer to a method call: a value, an error of the native end, or nobody on the channel.
struct MethodResult {
    enum class Kind { value, error, missingPlugin };
    Kind kind = Kind::value;
    QVariant value;
    PlatformError error;

    static MethodResult success(QVariant v) { return {Kind::value, std::move(v), {}}; }
    static MethodResult failure(PlatformError e) { return {Kind::error, {}, std::move(e)}; }
    static MethodResult missing() { return {Kind::missingPlugin, {}, {}}; }
    bool ok() const { return kind == Kind::value; }
};

class BinaryMessenger {
public:
    // nullopt: no handler on the other side.
    using Reply = std::function<void(std::optional<QByteArray> reply)>;
    using Handler = std::function<void(const QByteArray &message, Reply reply)>;

    virtual ~BinaryMessenger() = default;
    // To the native end; `reply` runs later.
    virtual void send(const QString &channel, const QByteArray &message, Reply reply) = 0;
    // From the native end: messages arriving on `channel`; an empty handler removes it.
    virtual void setMessageHandler(const QString &channel, Handler handler) = 0;
};

// The byte forms of calls and answers.
namespace method_codec {
QByteArray encodeCall(const QString &method, const QVariant &arguments);
std::optional<std::pair<QString, QVariant>> decodeCall(const QByteArray &bytes);
QByteArray encodeSuccess(const QVariant &value);
QByteArray encodeError(const PlatformError &error);
// A value or an error; nullopt for bytes that are neither.
std::optional<MethodResult> decodeEnvelope(const QByteArray &bytes);
} // namespace method_codec

class MethodChannel {
public:
    using Done = std::function<void(const MethodResult &result)>;

    MethodChannel(BinaryMessenger *messenger, QString name) : m_messenger(messenger), m_name(std::move(name)) {}
    const QString &name() const { return m_name; }
    // `arguments` must lie inside the value model; otherwise the answer is an error.
    void invokeMethod(const QString &method, const QVariant &arguments, Done done = {}) const;

private:
    BinaryMessenger *m_messenger;
    QString m_name;
};

class EventChannel {
public:
    using OnEvent = std::function<void(const QVariant &event)>;
    using OnError = std::function<void(const PlatformError &error)>;
    using OnDone = std::function<void()>;

    // A live listening; cancel it to stop the native end's stream.
    class Subscription {
    public:
        // Stops delivery at once; `done` runs when the native end has answered.
        void cancel(std::function<void()> done = {});
        bool active() const { return m_active; }

    private:
        friend class EventChannel;
        BinaryMessenger *m_messenger = nullptr;
        QString m_name;
        bool m_active = false;
        std::shared_ptr<bool> m_alive;
    };

    EventChannel(BinaryMessenger *messenger, QString name) : m_messenger(messenger), m_name(std::move(name)) {}
    const QString &name() const { return m_name; }
    std::unique_ptr<Subscription> listen(OnEvent onEvent, OnError onError = {}, OnDone onDone = {}) const;

private:
    BinaryMessenger *m_messenger;
    QString m_name;
};

// The native side of a messenger in this process: method handlers and event streams by
// channel name. Answers and events reach the program through the event loop.
class PlatformChannels : public QObject, public BinaryMessenger {
    Q_OBJECT
public:
    using Result = std::function<void(const MethodResult &result)>;
    using MethodHandler = std::function<void(const QString &method, const QVariant &arguments, Result result)>;
    using StreamHandler = std::function<void(bool listening)>;

    explicit PlatformChannels(QObject *parent = nullptr) : QObject(parent) {}

    void send(const QString &channel, const QByteArray &message, Reply reply) override;
    void setMessageHandler(const QString &channel, Handler handler) override;

    void setMethodHandler(const QString &channel, MethodHandler handler);
    // Told when the program starts and stops listening.
    void setStreamHandler(const QString &channel, StreamHandler handler);
    void sendEvent(const QString &channel, const QVariant &event);
    void sendEventError(const QString &channel, const PlatformError &error);
    void endStream(const QString &channel);

    bool hasListener(const QString &channel) const { return m_listening.value(channel); }
    bool hasChannel(const QString &channel) const
    {
        return m_methods.contains(channel) || m_streams.contains(channel);
    }

private:
    void deliver(const QString &channel, const QByteArray &message);

    QHash<QString, MethodHandler> m_methods;
    QHash<QString, StreamHandler> m_streams;
    QHash<QString, bool> m_listening;
    QHash<QString, Handler> m_engineHandlers;
};

} // namespace telvora

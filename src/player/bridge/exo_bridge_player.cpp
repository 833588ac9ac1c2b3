/*
 * Drives a native player over channels and presents it as a MediaPlayer. The constructor asks for
 * a native player; its id arrives later and names the method and event channels, and calls made
 * before that wait in a queue. Commands go out through invoke and send, while most of the state
 * comes back through onEvent, which compares each event with the known state and reports the
 * differences. The shared block with the messenger, the id and the disposed flag outlives the
 * object, so that late answers can still release the native player.
 */
#include "player/bridge/exo_bridge_player.h"

#include "base/preferences.h"
#include "player/player_log.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace telvora {
namespace {

// An entry of the wrong type ends the processing of that event.
struct BadEvent {};

// Absent and null both mean "not told" and give nullopt; a value of another type throws, so that
// it cannot pass for false.
std::optional<bool> optionalBool(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() != QMetaType::Bool)
        throw BadEvent{};
    return v.toBool();
}

// Decides by the stored type, so texts and booleans are refused although QVariant could convert
// them.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

std::optional<double> optionalNumber(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (!isNumber(v))
        throw BadEvent{};
    return v.toDouble();
}

// The whole part of a number, as the native end sends milliseconds and pixels.
qint64 wholePart(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    if (!v.isValid() || v.isNull())
        return 0;
    if (!isNumber(v))
        throw BadEvent{};
    if (v.typeId() == QMetaType::Double) {
        // Cuts toward zero, so 1999.7 becomes 1999. The limit also rejects NaN and infinity and
        // leaves room for onEvent's step to microseconds: 9e15 × 1000 = 9e18, below the qint64
        // maximum of about 9.22e18.
        const double d = std::trunc(v.toDouble());
        if (!std::isfinite(d) || std::abs(d) > 9e15)
            throw BadEvent{};
        return qint64(d);
    }
    return v.toLongLong();
}

std::optional<QString> optionalText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        throw BadEvent{};
    return v.toString();
}

// No entry means an empty list, which leaves only the pseudo tracks in tracksFrom.
QVariantList trackEntries(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() != QMetaType::QVariantList)
        throw BadEvent{};
    return v.toList();
}

MediaTrack pseudoTrack(const char *id)
{
    MediaTrack t;
    t.id = QString::fromLatin1(id);
    return t;
}

QList<MediaTrack> tracksFrom(const QVariantList &entries)
{
    // The pseudo tracks must stay the first two, because updateTracks starts its search for
    // received tracks at index 2.
    QList<MediaTrack> list{pseudoTrack("auto"), pseudoTrack("no")};
    for (const QVariant &e : entries) {
        if (e.typeId() != QMetaType::QVariantMap)
            throw BadEvent{};
        const QVariantMap m = e.toMap();
        // An entry without an id ends the event, since a track is chosen by id; label and language
        // may be absent and become empty.
        const auto id = optionalText(m.value(QStringLiteral("id")));
        if (!id)
            throw BadEvent{};
        MediaTrack t;
        t.id = *id;
        t.title = optionalText(m.value(QStringLiteral("label"))).value_or(QString());
        t.language = optionalText(m.value(QStringLiteral("language"))).value_or(QString());
        list.append(t);
    }
    return list;
}

// Gives the ids in the order received, such as "a1,a2", for the signature in updateTracks. The
// type of an id is not checked here; tracksFrom does that once the signature has changed.
QString idsOf(const QVariantList &entries)
{
    QStringList ids;
    for (const QVariant &e : entries) {
        if (e.typeId() != QMetaType::QVariantMap)
            throw BadEvent{};
        ids.append(e.toMap().value(QStringLiteral("id")).toString());
    }
    return ids.join(QLatin1Char(','));
}

} // namespace

// No store and an unset preference both count as off.
bool tunnelingEnabled(const PreferenceStore *store)
{
    return store && store->getBool(kTunnelingKey).value_or(false);
}

ExoBridgePlayer::ExoBridgePlayer(BinaryMessenger *messenger, const ExoCreateArgs &args, QObject *parent)
    : MediaPlayer(parent), m_shared(std::make_shared<Shared>())
{
    // Must be set before the first call, as the answer to `create` may need the messenger after
    // this object has gone.
    m_shared->messenger = messenger;
    const QVariantMap arguments{
        {QStringLiteral("cushionMs"), args.cushionMs},
        {QStringLiteral("bufferBytes"), args.bufferBytes},
        {QStringLiteral("live"), args.live},
        {QStringLiteral("tunneling"), args.tunneling},
    };
    MethodChannel(messenger, kExoChannel)
        .invokeMethod(QStringLiteral("create"), arguments, [self = QPointer(this), shared = m_shared](const MethodResult &r) {
            // A player made for a bridge that is gone or disposed is released at once.
            if (!self || shared->disposed) {
                // Only a usable id can be released; after a failed creation there is nothing to
                // dispose of.
                if (r.ok() && isNumber(r.value))
                    MethodChannel(shared->messenger, kExoChannel)
                        .invokeMethod(QStringLiteral("dispose"), QVariantMap{{QStringLiteral("id"), r.value.toLongLong()}});
                return;
            }
            self->created(r);
        });
}

ExoBridgePlayer::~ExoBridgePlayer()
{
    dispose();
}

void ExoBridgePlayer::created(const MethodResult &result)
{
    if (!result.ok() || !isNumber(result.value)) {
        if (!result.ok())
            qCDebug(lcPlayer) << "native player not created:" << result.error.code;
        // From now on invoke drops calls and whenPlayerId no longer registers callbacks. The
        // callbacks of calls already waiting are discarded with the queue.
        m_creationFailed = true;
        m_waiting.clear();
        return;
    }
    const qint64 id = result.value.toLongLong();
    const QString suffix = QString::number(id);
    m_channel = std::make_unique<MethodChannel>(m_shared->messenger, kExoPlayerChannelPrefix + suffix);
    // The lambda holds a bare `this`; that works because dispose, which the destructor also runs,
    // cancels the subscription and so stops delivery.
    m_subscription = EventChannel(m_shared->messenger, kExoEventChannelPrefix + suffix)
                         .listen([this](const QVariant &event) { onEvent(event); });
    // Set before the signal, so that a slot asking playerId() already gets the id.
    m_shared->id = id;
    emit playerIdKnown(id);
    // The calls made meanwhile, in the order made.
    while (!m_waiting.empty() && !m_shared->disposed) {
        // Taken out of the queue before it is sent. The loop checks `disposed` on each round,
        // because a slot of the signal above may have disposed of the player.
        Waiting w = std::move(m_waiting.front());
        m_waiting.pop_front();
        send(w.method, w.arguments, std::move(w.answered));
    }
}

std::optional<qint64> ExoBridgePlayer::playerId() const
{
    return m_shared->id;
}

void ExoBridgePlayer::whenPlayerId(QObject *context, std::function<void(qint64 id)> then)
{
    // With the id known, `then` runs inside this call; otherwise it runs once when the id arrives,
    // and not at all if creation fails.
    if (m_shared->id) {
        then(*m_shared->id);
        return;
    }
    if (m_creationFailed)
        return;
    // The lambda needs its own connection to end it after one run, but the connection exists only
    // once connect has returned; the shared holder bridges that gap.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &ExoBridgePlayer::playerIdKnown, context, [connection, then](qint64 id) {
        QObject::disconnect(*connection);
        then(id);
    });
}

// Takes one of three ways: dropped after dispose or a failed creation, queued while the id is
// unknown, sent otherwise. For a dropped call `answered` does not run.
void ExoBridgePlayer::invoke(const QString &method, const QVariant &arguments, std::function<void()> answered)
{
    if (m_shared->disposed || m_creationFailed)
        return;
    if (!m_shared->id) {
        m_waiting.push_back({method, arguments, std::move(answered)});
        return;
    }
    send(method, arguments, std::move(answered));
}

void ExoBridgePlayer::send(const QString &method, const QVariant &arguments, std::function<void()> answered)
{
    if (m_shared->disposed || !m_channel)
        return;
    // The callback can outlive this object, hence the QPointer; after dispose, `answered` is
    // skipped as well.
    m_channel->invokeMethod(method, arguments, [self = QPointer(this), answered](const MethodResult &) {
        // The answer's value and its errors do not matter: the state follows the events.
        if (self && !self->m_shared->disposed && answered)
            answered();
    });
}

void ExoBridgePlayer::open(const QString &url, std::optional<qint64> startMicros, Done done)
{
    if (m_shared->disposed)
        return;
    // Forgotten so that the new medium can report the same error text as the one before.
    m_lastError.reset();
    // The old medium's values are reset here, without waiting for the next event. Completion
    // matters most, because onEvent reports an end only while `completed` is false.
    if (m_state.positionMicros != 0)
        reportPosition(0);
    if (m_state.durationMicros != 0)
        reportDuration(0);
    if (m_state.completed)
        reportCompleted(false);
    // The native end counts in milliseconds, so 1500999 µs is sent as 1500; without a start the
    // medium begins at 0.
    const QVariantMap arguments{
        {QStringLiteral("url"), url},
        {QStringLiteral("startMs"), startMicros ? *startMicros / 1000 : qint64(0)},
        {QStringLiteral("play"), true},
    };
    // Here `true` means that the native end has answered, not that the medium plays; failures
    // arrive as `error` entries in events.
    invoke(QStringLiteral("open"), arguments, [done] {
        if (done)
            done(true);
    });
}

void ExoBridgePlayer::play()
{
    invoke(QStringLiteral("play"));
}

void ExoBridgePlayer::pause()
{
    invoke(QStringLiteral("pause"));
}

void ExoBridgePlayer::stop()
{
    invoke(QStringLiteral("stop"));
}

void ExoBridgePlayer::playOrPause()
{
    // `playing` follows the native events, so two quick calls before the next event send the same
    // command twice.
    if (m_state.playing)
        pause();
    else
        play();
}

void ExoBridgePlayer::seek(qint64 positionMicros)
{
    invoke(QStringLiteral("seek"), QVariantMap{{QStringLiteral("ms"), positionMicros / 1000}});
}

void ExoBridgePlayer::setRate(double rate)
{
    if (m_shared->disposed)
        return;
    // Reported here because onEvent reads no rate; listeners would otherwise not learn of the
    // change.
    if (rate != m_state.rate)
        reportRate(rate);
    invoke(QStringLiteral("rate"), QVariantMap{{QStringLiteral("rate"), rate}});
}

void ExoBridgePlayer::setVolume(double volume)
{
    // The program counts from 0 to 100 and the native end from 0 to 1: 50 is sent as 0.5 and 150
    // is clamped to 1. The new volume is reported when an event brings it back.
    invoke(QStringLiteral("volume"), QVariantMap{{QStringLiteral("volume"), std::clamp(volume / 100.0, 0.0, 1.0)}});
}

void ExoBridgePlayer::selectAudioTrack(const QString &id)
{
    // "auto" is only the entry shown while no received track is current, so there is nothing to
    // send for it.
    if (m_shared->disposed || id == QLatin1String("auto"))
        return;
    MediaTracks tracks = m_state.tracks;
    tracks.currentAudio = id;
    // Shown at once, ahead of the native end. An event that still carries the old ids has an
    // unchanged signature, so updateTracks returns early and does not undo the choice.
    reportTracks(tracks);
    // "no" is known only on this side; a null id tells the native end to play without audio.
    invoke(QStringLiteral("audio"),
           QVariantMap{{QStringLiteral("id"), id == QLatin1String("no") ? QVariant() : QVariant(id)}});
}

void ExoBridgePlayer::selectSubtitleTrack(const QString &id)
{
    // Works as in selectAudioTrack: "auto" is ignored, the choice is reported first, and "no" is
    // sent as a null id.
    if (m_shared->disposed || id == QLatin1String("auto"))
        return;
    MediaTracks tracks = m_state.tracks;
    tracks.currentSubtitle = id;
    reportTracks(tracks);
    invoke(QStringLiteral("subtitle"),
           QVariantMap{{QStringLiteral("id"), id == QLatin1String("no") ? QVariant() : QVariant(id)}});
}

void ExoBridgePlayer::setResizeMode(VideoFit fit)
{
    // Any fit other than cover and fill is sent as "fit".
    const char *mode = fit == VideoFit::cover ? "zoom" : fit == VideoFit::fill ? "fill" : "fit";
    invoke(QStringLiteral("resizeMode"), QVariantMap{{QStringLiteral("mode"), QString::fromLatin1(mode)}});
}

// This back-end offers no native properties or commands. This method and the next three answer at
// once, inside the call, so that a caller waiting for `done` can go on.
void ExoBridgePlayer::setNativeProperty(const QString &, const QString &, Done done)
{
    if (done)
        done(false);
}

void ExoBridgePlayer::observeNativeProperty(const QString &, Done done)
{
    if (done)
        done(false);
}

void ExoBridgePlayer::nativeCommand(const QStringList &, Done done)
{
    if (done)
        done(false);
}

void ExoBridgePlayer::readNativeProperty(const QString &, TextDone done)
{
    // An empty text stands for "no value".
    if (done)
        done(QString());
}

void ExoBridgePlayer::dispose()
{
    // Makes a second call harmless, such as the destructor's after an explicit dispose.
    if (m_shared->disposed)
        return;
    m_shared->disposed = true;
    m_waiting.clear();
    // Otherwise the answer to `create` releases the native player when it comes.
    if (!m_shared->id)
        return;
    // Captures the shared block and not `this`, because it may run after the object has gone, when
    // the answer to `cancel` comes. The id is known to be set at this point.
    auto release = [shared = m_shared] {
        MethodChannel(shared->messenger, kExoChannel)
            .invokeMethod(QStringLiteral("dispose"), QVariantMap{{QStringLiteral("id"), *shared->id}});
    };
    // The events stop before the native player goes.
    if (m_subscription)
        m_subscription->cancel(release);
    else
        release();
}

// ---- Events

void ExoBridgePlayer::pushState(std::optional<bool> playing, std::optional<bool> buffering,
                                std::optional<double> percent, qint64 positionMicros, qint64 durationMicros,
                                double volume)
{
    // All comparisons use this copy, so a listener that reacts to one report cannot shift the
    // basis for the next.
    const MediaPlayerState before = m_state;
    // An entry the event did not carry leaves its state alone. Position, duration and volume
    // arrive with defaults already filled in and are always compared.
    if (playing && *playing != before.playing)
        reportPlaying(*playing);
    if (buffering && *buffering != before.buffering)
        reportBuffering(*buffering);
    if (percent && *percent != before.bufferPercent)
        reportBufferPercent(*percent);
    if (positionMicros != before.positionMicros)
        reportPosition(positionMicros);
    if (durationMicros != before.durationMicros)
        reportDuration(durationMicros);
    if (volume != before.volume)
        reportVolume(volume);
}

void ExoBridgePlayer::updateTracks(const QVariant &audio, const QVariant &subtitles, const QVariant &audioId,
                                   const QVariant &subtitleId)
{
    const QVariantList audioEntries = trackEntries(audio);
    const QVariantList subtitleEntries = trackEntries(subtitles);
    const auto currentAudio = optionalText(audioId);
    const auto currentSubtitle = optionalText(subtitleId);
    const QString null = QStringLiteral("null");
    // Sums up ids and choices to tell whether anything changed: audio a1 and a2, subtitle s1, a1
    // playing and no subtitle give "a1,a2|s1|a1|null". Labels are not part of it, so a new label
    // alone causes no report.
    const QString signature = idsOf(audioEntries) + QLatin1Char('|') + idsOf(subtitleEntries) + QLatin1Char('|')
                              + currentAudio.value_or(null) + QLatin1Char('|') + currentSubtitle.value_or(null);
    if (signature == m_trackSignature)
        return;
    MediaTracks tracks;
    tracks.audio = tracksFrom(audioEntries);
    tracks.subtitle = tracksFrom(subtitleEntries);
    tracks.video = {pseudoTrack("auto"), pseudoTrack("no")};
    // Stored only after both lists were built, so a bad entry that throws above does not mark
    // these tracks as handled.
    m_trackSignature = signature;
    auto found = [](const QList<MediaTrack> &list, const std::optional<QString> &id) {
        // The two pseudo tracks lead the list; only received entries count.
        for (qsizetype i = 2; i < list.size(); ++i)
            if (id && list[i].id == *id)
                return true;
        return false;
    };
    // An id that is absent or not in the list falls back to "auto" for audio, but to "no" for
    // subtitles.
    tracks.currentAudio = found(tracks.audio, currentAudio) ? *currentAudio : QStringLiteral("auto");
    tracks.currentSubtitle = found(tracks.subtitle, currentSubtitle) ? *currentSubtitle : QStringLiteral("no");
    tracks.currentVideo = QStringLiteral("auto");
    reportTracks(tracks);
}

void ExoBridgePlayer::onEvent(const QVariant &event)
{
    if (m_shared->disposed || event.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap m = event.toMap();
    try {
        // All six values are read before the first report, so a wrong type among them leaves the
        // state untouched. An error further down stops only what follows; earlier reports stand.
        const auto playing = optionalBool(m, QStringLiteral("playing"));
        const auto buffering = optionalBool(m, QStringLiteral("buffering"));
        const auto percent = optionalNumber(m, QStringLiteral("bufferedPercent"));
        // Milliseconds become microseconds, 1500 giving 1500000. A missing entry counts as 0, and
        // a missing volume as full, 1.0 × 100 = 100.
        const qint64 position = wholePart(m, QStringLiteral("positionMs")) * 1000;
        const qint64 duration = wholePart(m, QStringLiteral("durationMs")) * 1000;
        const double volume = optionalNumber(m, QStringLiteral("volume")).value_or(1.0) * 100.0;
        pushState(playing, buffering, percent, position, duration, volume);

        const qint64 width = wholePart(m, QStringLiteral("width"));
        const qint64 height = wholePart(m, QStringLiteral("height"));
        // Sizes of 0, also the result of missing entries, mean that no picture size is known yet
        // and are not reported.
        if (width > 0 && height > 0 && width != m_state.width) {
            reportWidth(int(width));
            reportVideoParams({int(width), int(height), 0});
        }

        updateTracks(m.value(QStringLiteral("audio")), m.value(QStringLiteral("subtitles")),
                     m.value(QStringLiteral("audioId")), m.value(QStringLiteral("subtitleId")));

        // An end is reported once, even if later events repeat the entry; open resets it.
        if (optionalBool(m, QStringLiteral("ended")).value_or(false) && !m_state.completed)
            reportCompleted(true);

        const auto error = optionalText(m.value(QStringLiteral("error")));
        // An error text repeated from event to event is emitted once, until another text or a new
        // open.
        if (error && error != m_lastError) {
            m_lastError = error;
            emit errorOccurred(*error);
        }
    } catch (const BadEvent &) {
        // Caught here so that the exception does not leave the messenger's callback; the next
        // event is handled as usual.
        qCDebug(lcPlayer) << "native player event with a wrong entry type";
    }
}

} // namespace telvora

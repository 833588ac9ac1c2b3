/*
 * Answers the bridge's channels with libmpv players kept in this process. The main channel creates
 * and releases players and views, whose ids come from one counter; each player also gets a command
 * channel and an event channel named with its id. Commands go straight to the player, and its
 * change signals come back as snapshots, several changes in one turn of the event loop sharing one
 * event. A view records a rectangle and a visible flag and moves its render item, if it has one,
 * to match. Callbacks carry the id and look the player up again, so a late one finds nothing and
 * stops.
 */
#include "player/bridge/mpv_native_end.h"

#include "player/bridge/exo_bridge_player.h"
#include "player/mpv_media_player.h"
#include "player/mpv_video_item.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace telvora {

struct MpvNativeEnd::Player {
    std::unique_ptr<MpvMediaPlayer> mpv;
    QString error; // the last error since the last open
    // True from queuing until the timer fires; changes in between add no second event.
    bool snapshotQueued = false;
};

MpvNativeEnd::MpvNativeEnd(QString videoOutput, QString audioOutput, QObject *parent)
    : PlatformChannels(parent), m_videoOutput(std::move(videoOutput)), m_audioOutput(std::move(audioOutput))
{
    // The main channel is answered from the start; create() adds the two channels of each player.
    setMethodHandler(kExoChannel, [this](const QString &method, const QVariant &arguments, Result result) {
        onMain(method, arguments, result);
    });
}

MpvNativeEnd::~MpvNativeEnd()
{
    // The items go first because each was handed a raw pointer to its player. One already
    // destroyed along with its layer reads as null, and deleting null does nothing.
    for (auto &[id, view] : m_views)
        delete view.item.data();
    for (auto &[id, p] : m_players)
        p->mpv->dispose();
}

MpvNativeEnd &MpvNativeEnd::instance()
{
    // Held by a plain pointer, so its destructor does not run when the process's statics are torn
    // down.
    static auto *end = new MpvNativeEnd();
    return *end;
}

void MpvNativeEnd::setSurfaceLayer(QQuickItem *layer)
{
    // Read when a view is created: views that already exist keep their item, or their lack of one.
    m_layer = layer;
}

// The map keeps ownership; the pointer holds until the player is released.
MpvMediaPlayer *MpvNativeEnd::player(qint64 id) const
{
    auto it = m_players.find(id);
    return it == m_players.end() ? nullptr : it->second->mpv.get();
}

const MpvNativeEnd::View *MpvNativeEnd::view(qint64 id) const
{
    auto it = m_views.find(id);
    return it == m_views.end() ? nullptr : &it->second;
}

void MpvNativeEnd::onMain(const QString &method, const QVariant &arguments, const Result &result)
{
    const QVariantMap args = arguments.toMap();
    // A missing id reads as 0, which matches nothing because ids start at 1.
    const qint64 id = args.value(QStringLiteral("id")).toLongLong();
    if (method == QLatin1String("create")) {
        result(MethodResult::success(create(args)));
    } else if (method == QLatin1String("dispose")) {
        release(id);
        result(MethodResult::success({}));
    } else if (method == QLatin1String("viewCreate")) {
        const qint64 playerId = args.value(QStringLiteral("playerId")).toLongLong();
        if (!player(playerId)) {
            // An unknown player is answered with success and a null value, which
            // NativeVideoViewState::viewCreated() takes as no view.
            result(MethodResult::success({}));
            return;
        }
        const qint64 viewId = m_nextId++;
        View &view = m_views[viewId];
        view.playerId = playerId;
        // Without a layer, or with another output, the view still gets an id and keeps its
        // rectangle and flag, but has no item to draw with.
        if (m_layer && m_videoOutput == QLatin1String("libmpv")) {
            auto *item = new MpvVideoItem(m_layer);
            item->setZ(-1); // under the program's items, which leave the area clear
            item->setPlayer(player(playerId));
            // Hidden until viewVisible says otherwise, in step with the record's flag, which
            // starts false.
            item->setVisible(false);
            view.item = item;
        }
        result(MethodResult::success(viewId));
    } else if (method == QLatin1String("viewDispose")) {
        auto it = m_views.find(id);
        if (it != m_views.end()) {
            delete it->second.item.data();
            m_views.erase(it);
        }
        // An unknown id succeeds too, so a dispose that comes after release() has taken the view
        // along is no error.
        result(MethodResult::success({}));
    } else if (method == QLatin1String("viewRect") || method == QLatin1String("viewVisible")) {
        auto it = m_views.find(id);
        if (it == m_views.end()) {
            result(MethodResult::failure({QStringLiteral("no-view"), {}, {}}));
            return;
        }
        if (method == QLatin1String("viewRect"))
            it->second.rect = QRect(int(args.value(QStringLiteral("left")).toLongLong()),
                                    int(args.value(QStringLiteral("top")).toLongLong()),
                                    int(args.value(QStringLiteral("width")).toLongLong()),
                                    int(args.value(QStringLiteral("height")).toLongLong()));
        else
            it->second.visible = args.value(QStringLiteral("visible")).toBool();
        placeView(it->second);
        result(MethodResult::success({}));
    } else {
        result(MethodResult::missing());
    }
}

void MpvNativeEnd::placeView(View &view)
{
    if (!view.item)
        return;
    QQuickWindow *window = view.item->window();
    // The rectangle is in physical pixels and items use logical ones: at a ratio of 1.5 a left of
    // 300 becomes 200.
    const qreal ratio = window ? window->effectiveDevicePixelRatio() : 1.0;
    QQuickItem *parent = view.item->parentItem();
    // The scaled point is in scene coordinates, while setPosition() takes the parent's; the two
    // differ when the layer is itself offset.
    const QPointF topLeft = parent ? parent->mapFromScene(QPointF(view.rect.left() / ratio, view.rect.top() / ratio))
                                   : QPointF(view.rect.topLeft()) / ratio;
    view.item->setPosition(topLeft);
    view.item->setSize(QSizeF(view.rect.width() / ratio, view.rect.height() / ratio));
    view.item->setVisible(view.visible);
}

qint64 MpvNativeEnd::create(const QVariantMap &arguments)
{
    MediaPlayerConfig config;
    // Without the key the default of MediaPlayerConfig stands.
    config.bufferBytes = arguments.value(QStringLiteral("bufferBytes"), config.bufferBytes).toLongLong();
    config.videoOutput = m_videoOutput;
    config.audioOutput = m_audioOutput;
    const qint64 id = m_nextId++;
    auto p = std::make_unique<Player>();
    p->mpv = std::make_unique<MpvMediaPlayer>(config);
    MpvMediaPlayer *mpv = p->mpv.get();
    // The cushion is how far ahead the native player reads; tunnelled output has no
    // counterpart here.
    const qint64 cushionMs = arguments.value(QStringLiteral("cushionMs"), 15'000).toLongLong();
    mpv->setNativeProperty(QStringLiteral("cache"), QStringLiteral("yes"), {});
    // Integer division leaves whole seconds: 15'000 ms gives 15, and 1'500 ms gives 1.
    mpv->setNativeProperty(QStringLiteral("demuxer-readahead-secs"), QString::number(cushionMs / 1000), {});
    mpv->setNativeProperty(QStringLiteral("network-timeout"), QStringLiteral("15"), {});

    // Captures the id and not the player: the counter only grows, so a signal that comes after
    // release() cannot hit a newer player.
    auto changed = [this, id] { scheduleSnapshot(id); };
    connect(mpv, &MediaPlayer::playingChanged, this, changed);
    connect(mpv, &MediaPlayer::bufferingChanged, this, changed);
    connect(mpv, &MediaPlayer::bufferPercentChanged, this, changed);
    connect(mpv, &MediaPlayer::tracksChanged, this, changed);
    connect(mpv, &MediaPlayer::widthChanged, this, changed);
    connect(mpv, &MediaPlayer::videoParamsChanged, this, changed);
    connect(mpv, &MediaPlayer::positionChanged, this, changed);
    connect(mpv, &MediaPlayer::durationChanged, this, changed);
    connect(mpv, &MediaPlayer::volumeChanged, this, changed);
    connect(mpv, &MediaPlayer::completedChanged, this, changed);
    // An empty message leaves the stored error alone. A stored one is repeated in each snapshot
    // until the next open clears it.
    connect(mpv, &MediaPlayer::errorOccurred, this, [this, id](const QString &message) {
        auto it = m_players.find(id);
        if (it == m_players.end() || message.isEmpty())
            return;
        it->second->error = message;
        scheduleSnapshot(id);
    });

    const QString suffix = QString::number(id);
    setMethodHandler(kExoPlayerChannelPrefix + suffix,
                     [this, id](const QString &method, const QVariant &arguments, Result result) {
                         onPlayer(id, method, arguments, result);
                     });
    // A new listener is sent the current state without waiting for a change.
    setStreamHandler(kExoEventChannelPrefix + suffix, [this, id](bool listening) {
        if (listening)
            scheduleSnapshot(id);
    });
    // scheduleSnapshot() looks for this entry, so signals raised before this line queue nothing.
    m_players.emplace(id, std::move(p));
    return id;
}

// Removes what refers to the player before the player itself: the views' items hold its pointer
// and the channel handlers carry its id. An unknown id does nothing, and onMain() still answers
// success.
void MpvNativeEnd::release(qint64 id)
{
    auto it = m_players.find(id);
    if (it == m_players.end())
        return;
    for (auto v = m_views.begin(); v != m_views.end();) {
        if (v->second.playerId == id) {
            delete v->second.item.data();
            v = m_views.erase(v);
        } else {
            ++v;
        }
    }
    const QString suffix = QString::number(id);
    setMethodHandler(kExoPlayerChannelPrefix + suffix, {});
    setStreamHandler(kExoEventChannelPrefix + suffix, {});
    it->second->mpv->dispose();
    m_players.erase(it);
}

// Success means that a known command was passed on, not that it worked: the calls get empty
// callbacks, and an error the player reports travels in a later snapshot.
void MpvNativeEnd::onPlayer(qint64 id, const QString &method, const QVariant &arguments, const Result &result)
{
    auto it = m_players.find(id);
    if (it == m_players.end()) {
        result(MethodResult::missing());
        return;
    }
    Player &p = *it->second;
    MpvMediaPlayer *mpv = p.mpv.get();
    const QVariantMap args = arguments.toMap();
    // A null or absent id becomes "no", mpv's word for no track.
    const auto trackId = [&] {
        const QVariant v = args.value(QStringLiteral("id"));
        return v.isNull() ? QStringLiteral("no") : v.toString();
    };
    if (method == QLatin1String("open")) {
        p.error.clear();
        const qint64 startMs = args.value(QStringLiteral("startMs")).toLongLong();
        // Zero, negative or missing leaves the start unset; 5000 ms is passed on as 5'000'000
        // microseconds.
        std::optional<qint64> start;
        if (startMs > 0)
            start = startMs * 1000;
        mpv->open(args.value(QStringLiteral("url")).toString(), start, {});
        // A missing flag means play; otherwise the pause directly follows the open call.
        if (!args.value(QStringLiteral("play"), true).toBool())
            mpv->pause();
    } else if (method == QLatin1String("play")) {
        mpv->play();
    } else if (method == QLatin1String("pause")) {
        mpv->pause();
    } else if (method == QLatin1String("stop")) {
        mpv->nativeCommand({QStringLiteral("stop")}, {});
    } else if (method == QLatin1String("seek")) {
        mpv->seek(args.value(QStringLiteral("ms")).toLongLong() * 1000);
    } else if (method == QLatin1String("rate")) {
        mpv->setRate(args.value(QStringLiteral("rate")).toDouble());
    } else if (method == QLatin1String("volume")) {
        // The channel carries a fraction and the player takes percent, so 0.5 becomes 50;
        // snapshot() divides it back.
        mpv->setVolume(args.value(QStringLiteral("volume")).toDouble() * 100.0);
    } else if (method == QLatin1String("audio")) {
        mpv->selectAudioTrack(trackId());
    } else if (method == QLatin1String("subtitle")) {
        mpv->selectSubtitleTrack(trackId());
    } else if (method == QLatin1String("resizeMode")) {
        // Any other mode, an empty one included, gets panscan 0 and keepaspect yes. Both
        // properties are set on each call, so nothing of an earlier mode lingers.
        const QString mode = args.value(QStringLiteral("mode")).toString();
        // zoom crops to cover, fill stretches, fit letterboxes.
        mpv->setNativeProperty(QStringLiteral("panscan"), mode == QLatin1String("zoom") ? QStringLiteral("1") : QStringLiteral("0"), {});
        mpv->setNativeProperty(QStringLiteral("keepaspect"), mode == QLatin1String("fill") ? QStringLiteral("no") : QStringLiteral("yes"), {});
    } else {
        result(MethodResult::missing());
        return;
    }
    result(MethodResult::success({}));
}

void MpvNativeEnd::scheduleSnapshot(qint64 id)
{
    auto it = m_players.find(id);
    if (it == m_players.end() || it->second->snapshotQueued)
        return;
    it->second->snapshotQueued = true;
    // A zero timer fires once control is back in the event loop, so position, duration and track
    // changes raised in one go share an event, built from the state at that moment.
    QTimer::singleShot(0, this, [this, id] {
        auto it = m_players.find(id);
        if (it == m_players.end())
            return;
        // Cleared before sending, so a change raised during delivery queues another event.
        it->second->snapshotQueued = false;
        sendEvent(kExoEventChannelPrefix + QString::number(id), snapshot(*it->second));
    });
}

QVariantMap MpvNativeEnd::snapshot(const Player &p) const
{
    const MediaPlayerState &s = p.mpv->state();
    auto entries = [](const QList<MediaTrack> &tracks) {
        QVariantList list;
        for (const MediaTrack &t : realTracks(tracks)) {
            QVariantMap m{{QStringLiteral("id"), t.id}};
            if (!t.title.isEmpty())
                m.insert(QStringLiteral("label"), t.title);
            if (!t.language.isEmpty())
                m.insert(QStringLiteral("language"), t.language);
            list.append(m);
        }
        return list;
    };
    // Times are cut to whole milliseconds: 1'234'567 microseconds go out as 1234.
    QVariantMap m{
        {QStringLiteral("playing"), s.playing},
        {QStringLiteral("buffering"), s.buffering},
        {QStringLiteral("bufferedPercent"), s.bufferPercent},
        {QStringLiteral("positionMs"), s.positionMicros / 1000},
        {QStringLiteral("durationMs"), s.durationMicros / 1000},
        {QStringLiteral("volume"), s.volume / 100.0},
        {QStringLiteral("width"), s.videoParams.width},
        {QStringLiteral("height"), s.videoParams.height},
        {QStringLiteral("audio"), entries(s.tracks.audio)},
        {QStringLiteral("subtitles"), entries(s.tracks.subtitle)},
        {QStringLiteral("ended"), s.completed},
    };
    // Neither word names a particular track, so the key is left out instead of sending an id that
    // is not in the list.
    if (s.tracks.currentAudio != QLatin1String("auto") && s.tracks.currentAudio != QLatin1String("no"))
        m.insert(QStringLiteral("audioId"), s.tracks.currentAudio);
    if (s.tracks.currentSubtitle != QLatin1String("auto") && s.tracks.currentSubtitle != QLatin1String("no"))
        m.insert(QStringLiteral("subtitleId"), s.tracks.currentSubtitle);
    if (!p.error.isEmpty())
        m.insert(QStringLiteral("error"), p.error);
    return m;
}

} // namespace telvora

#include "player/mpv_media_player.h"

#include "base/errors.h"
#include "base/workers.h"
#include "player/certificate_probe.h"
#include "player/mpv_nodes.h"

#include <QFile>
#include <QUrl>

#include <mpv/client.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace telvora {

namespace {

enum Observed : quint64 {
    ObsPause = 1,
    ObsPausedForCache,
    ObsCacheBufferingState,
    ObsTrackList,
    ObsWidth,
    ObsVideoParams,
    ObsTimePos,
    ObsDuration,
    ObsVolume,
    ObsNativeFirst = 100,
};

// libmpv's own scripts, which the application never uses: its statistics page, its console and
// its profile switcher, which starts to find no profile and end (its controller and its
// web-video hook are off by their own options).
constexpr std::pair<const char *, const char *> kNoLibmpvScripts[] = {
    {"load-stats-overlay", "no"}, {"load-osd-console", "no"}, {"load-auto-profiles", "no"}};

// The instances of the run, all ended before the process ends. FFmpeg's messages go to the
// libmpv instance that registered first, and to the terminal once that one has gone, where they
// would print stream addresses with their logins: one silent instance, made before any
// player's, stays for the whole run to receive them, and ends last, once no player's instance
// is still ending on a worker.
class Instances {
public:
    static Instances &get()
    {
        static Instances instances;
        return instances;
    }

    ~Instances()
    {
        std::unique_lock lock(m_mutex);
        // Bounded: a process that never ends would be worse than what is left unfreed.
        m_idle.wait_for(lock, std::chrono::seconds(10), [this] { return m_ending == 0; });
        if (m_ending == 0 && m_silent)
            mpv_terminate_destroy(m_silent);
    }

    bool holdFfmpegMessages()
    {
        std::call_once(m_silentMade, [this] {
            mpv_handle *h = mpv_create();
            if (!h)
                return;
            for (const auto &[name, value] : {std::pair{"config", "no"}, {"load-scripts", "no"}, {"ytdl", "no"},
                                              {"terminal", "no"}, {"msg-level", "all=no"}, {"vo", "null"},
                                              {"ao", "null"}, {"idle", "yes"}})
                mpv_set_option_string(h, name, value);
            for (const auto &[name, value] : kNoLibmpvScripts)
                mpv_set_option_string(h, name, value);
            if (mpv_initialize(h) < 0) {
                mpv_terminate_destroy(h);
                return;
            }
            m_silent = h;
        });
        return m_silent != nullptr;
    }

    // Ends a player's instance on a worker (it may take a while, never on the UI thread).
    void end(mpv_handle *h)
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_ending;
        }
        runInWorker([this, h]() {
            mpv_terminate_destroy(h);
            std::lock_guard lock(m_mutex);
            --m_ending;
            m_idle.notify_all();
        });
    }

private:
    Instances() = default;

    std::once_flag m_silentMade;
    mpv_handle *m_silent = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_ending = 0;
};

} // namespace

void MpvMediaPlayer::initialiseBackend()
{
    // libmpv refuses to start under any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    if (!Instances::get().holdFfmpegMessages())
        throw StateError(QStringLiteral("the media back-end (libmpv) could not be started."));
}

// No "file": a playlist fetched from the network must not make the player read local files.
const char *const MpvMediaPlayer::kProtocolWhitelist = "udp,rtp,tcp,tls,data,http,https,crypto";

MpvCore::~MpvCore()
{
    if (!m_handle)
        return;
    Instances::get().end(m_handle);
}

void MpvCore::setOwner(MpvMediaPlayer *owner)
{
    std::lock_guard lock(m_mutex);
    m_owner = owner;
}

void MpvCore::notifySurfaceReady()
{
    std::lock_guard lock(m_mutex);
    if (m_owner)
        QMetaObject::invokeMethod(m_owner, &MpvMediaPlayer::surfaceReady, Qt::QueuedConnection);
}

bool MpvMediaPlayer::isAllowedUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("udp"),
                                        QStringLiteral("rtp")};
    return schemes.contains(parsed.scheme().toLower());
}

MpvMediaPlayer::MpvMediaPlayer(const MediaPlayerConfig &config, QObject *parent) : MediaPlayer(parent)
{
    // Players in tests and tools come without the start-up sequence.
    std::setlocale(LC_NUMERIC, "C");
    Instances::get().holdFfmpegMessages();
    mpv_handle *h = mpv_create();
    if (!h) {
        m_disposed = true;
        return;
    }
    const auto option = [h](const char *name, const QByteArray &value) {
        mpv_set_option_string(h, name, value.constData());
    };
    option("config", "no");
    option("load-scripts", "no");
    option("ytdl", "no");
    // Streams carry the login in their address: https ones must reach the host they name.
    option("tls-verify", "yes");
    if (!config.tlsCaFile.isEmpty())
        option("tls-ca-file", QFile::encodeName(config.tlsCaFile));
    // Nothing reaches the terminal and no log message is requested: URLs carry passwords.
    option("terminal", "no");
    option("msg-level", "all=error");
    option("input-default-bindings", "no");
    option("input-vo-keyboard", "no");
    option("osc", "no");
    for (const auto &[name, value] : kNoLibmpvScripts)
        option(name, value);
    option("idle", "yes");
    option("hwdec", "auto-safe");
    option("vo", config.videoOutput.toUtf8());
    if (!config.audioOutput.isEmpty())
        option("ao", config.audioOutput.toUtf8());
    // With no usable audio device libmpv plays on silently but then ends the file as an error
    // (audio output initialization failed), so a film played to its end would read as a failure.
    option("audio-fallback-to-null", "yes");
    option("demuxer-max-bytes", QByteArray::number(config.bufferBytes));
    option("demuxer-max-back-bytes", QByteArray::number(config.bufferBytes));
    // The back buffer keeps to its own limit. By default libmpv lets it grow into the unused
    // part of the forward one, and a live stream, never far ahead, leaves nearly all of that
    // unused: a channel watched for ten minutes or more held its last 50 MB of packets.
    option("demuxer-donate-buffer", "no");
    const QByteArray whitelist = QByteArray("protocol_whitelist=[") + kProtocolWhitelist + "]";
    option("demuxer-lavf-o", whitelist);
    option("stream-lavf-o", whitelist);
    // Subtitles drawn by the video surface: white on a black box of about two thirds opacity,
    // near the bottom, at a fixed size.
    option("sub-color", "#FFFFFFFF");
    option("sub-back-color", "#AB000000");
    option("sub-font-size", "32");
    option("sub-scale-by-window", "no");
    m_needsSurface = config.videoOutput == QLatin1String("libmpv");
    m_tlsCaFile = config.tlsCaFile;
    if (mpv_initialize(h) < 0) {
        mpv_terminate_destroy(h);
        m_disposed = true;
        return;
    }
    m_core = std::make_shared<MpvCore>(h);
    m_core->setOwner(this);

    mpv_observe_property(h, ObsPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, ObsPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, ObsCacheBufferingState, "cache-buffering-state", MPV_FORMAT_INT64);
    mpv_observe_property(h, ObsTrackList, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(h, ObsWidth, "width", MPV_FORMAT_INT64);
    mpv_observe_property(h, ObsVideoParams, "video-params", MPV_FORMAT_NODE);
    mpv_observe_property(h, ObsTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, ObsDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, ObsVolume, "volume", MPV_FORMAT_DOUBLE);

    mpv_set_wakeup_callback(
        h,
        [](void *context) {
            auto *self = static_cast<MpvMediaPlayer *>(context);
            if (!self->m_pumpQueued.exchange(true))
                QMetaObject::invokeMethod(self, [self]() { self->pump(); }, Qt::QueuedConnection);
        },
        this);
}

MpvMediaPlayer::~MpvMediaPlayer()
{
    dispose();
}

void MpvMediaPlayer::dispose()
{
    m_pendingOpen.reset();
    m_replies.clear();
    if (m_disposed)
        return;
    m_disposed = true;
    if (mpv_handle *h = handle()) {
        // Returns only once no wake-up call runs any more.
        mpv_set_wakeup_callback(h, nullptr, nullptr);
        m_core->setOwner(nullptr);
    }
    m_core.reset();
}

void MpvMediaPlayer::pump()
{
    m_pumpQueued = false;
    while (!m_disposed) {
        mpv_event *event = mpv_wait_event(handle(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(event);
    }
}

quint64 MpvMediaPlayer::nextReply(Reply reply)
{
    const quint64 id = m_nextReply++;
    m_replies.insert(id, std::move(reply));
    return id;
}

void MpvMediaPlayer::handleEvent(mpv_event *event)
{
    switch (event->event_id) {
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        Reply reply = m_replies.take(event->reply_userdata);
        if (reply)
            reply(event);
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        handleProperty(event);
        break;
    case MPV_EVENT_FILE_LOADED:
        m_loaded = true;
        updatePlaying();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<mpv_event_end_file *>(event->data);
        // Only the load in progress counts; a superseded one ends with nothing to say.
        if (end->playlist_entry_id != m_currentEntry)
            break;
        if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
            if (end->playlist_insert_num_entries > 0)
                m_currentEntry = end->playlist_insert_id;
            break;
        }
        m_loaded = false;
        updatePlaying();
        if (end->reason == MPV_END_FILE_REASON_EOF)
            reportCompleted(true);
        else if (end->reason == MPV_END_FILE_REASON_ERROR)
            reportLoadError(QString::fromUtf8(mpv_error_string(end->error)));
        break;
    }
    default:
        break; // log messages are dropped on purpose
    }
}

void MpvMediaPlayer::handleProperty(mpv_event *event)
{
    const auto *prop = static_cast<mpv_event_property *>(event->data);
    const quint64 id = event->reply_userdata;
    if (id >= ObsNativeFirst) {
        const QString name = m_nativeObserved.value(id);
        QString text;
        if (prop->format == MPV_FORMAT_STRING)
            text = QString::fromUtf8(*static_cast<char **>(prop->data));
        emit nativePropertyChanged(name, text);
        return;
    }
    const bool none = prop->format == MPV_FORMAT_NONE;
    switch (id) {
    case ObsPause:
        m_paused = !none && *static_cast<int *>(prop->data);
        updatePlaying();
        break;
    case ObsPausedForCache: {
        const bool buffering = !none && *static_cast<int *>(prop->data);
        if (buffering != m_state.buffering)
            reportBuffering(buffering);
        break;
    }
    case ObsCacheBufferingState:
        if (!none)
            reportBufferPercent(double(*static_cast<int64_t *>(prop->data)));
        break;
    case ObsTrackList:
        reportTracks(none ? MediaTracks{{}, {}, {}, m_state.tracks.currentVideo, m_state.tracks.currentAudio,
                                        m_state.tracks.currentSubtitle}
                          : parseTrackList(*static_cast<mpv_node *>(prop->data), m_state.tracks));
        break;
    case ObsWidth:
        // Unavailable values keep the last known one.
        if (!none)
            reportWidth(int(*static_cast<int64_t *>(prop->data)));
        break;
    case ObsVideoParams:
        if (!none) {
            const auto &node = *static_cast<mpv_node *>(prop->data);
            reportVideoParams({int(nodeInt(node, "w")), int(nodeInt(node, "h")), int(nodeInt(node, "rotate"))});
        }
        break;
    case ObsTimePos:
        if (!none)
            reportPosition(std::max<qint64>(0, std::llround(*static_cast<double *>(prop->data) * 1e6)));
        break;
    case ObsDuration:
        if (!none)
            reportDuration(std::max<qint64>(0, std::llround(*static_cast<double *>(prop->data) * 1e6)));
        break;
    case ObsVolume:
        if (!none)
            reportVolume(*static_cast<double *>(prop->data));
        break;
    default:
        break;
    }
}

void MpvMediaPlayer::reportLoadError(const QString &message)
{
    if (QUrl(m_currentUrl).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        emit errorOccurred(message);
        return;
    }
    // libmpv tells no reason: a refused certificate is found by asking the server once more.
    const quint64 serial = m_openSerial;
    probeCertificateRefusal(QUrl(m_currentUrl), m_tlsCaFile, this, [this, serial, message](bool refused) {
        if (!m_disposed && serial == m_openSerial)
            emit errorOccurred(refused ? kCertificateRejected : message);
    });
}

void MpvMediaPlayer::updatePlaying()
{
    const bool playing = m_loaded && !m_paused;
    if (playing != m_state.playing)
        reportPlaying(playing);
}

void MpvMediaPlayer::commandAsync(const QStringList &args, Reply reply)
{
    if (m_disposed)
        return;
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(a.toUtf8());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    argv.push_back(nullptr);
    const quint64 id = nextReply(std::move(reply));
    if (mpv_command_async(handle(), id, argv.data()) < 0) {
        Reply r = m_replies.take(id);
        mpv_event failed{};
        failed.event_id = MPV_EVENT_COMMAND_REPLY;
        failed.error = MPV_ERROR_INVALID_PARAMETER;
        if (r)
            r(&failed);
    }
}

void MpvMediaPlayer::setString(const QString &name, const QString &value, Done done)
{
    if (m_disposed)
        return;
    const QByteArray n = name.toUtf8();
    const QByteArray v = value.toUtf8();
    const char *data = v.constData();
    const quint64 id = nextReply([done](mpv_event *e) {
        if (done)
            done(e->error >= 0);
    });
    if (mpv_set_property_async(handle(), id, n.constData(), MPV_FORMAT_STRING, &data) < 0) {
        m_replies.remove(id);
        if (done)
            done(false);
    }
}

void MpvMediaPlayer::failLater(Done done, const QString &message)
{
    QMetaObject::invokeMethod(
        this,
        [this, done, message]() {
            if (m_disposed)
                return;
            if (done)
                done(false);
            emit errorOccurred(message);
        },
        Qt::QueuedConnection);
}

void MpvMediaPlayer::open(const QString &url, std::optional<qint64> startMicros, Done done)
{
    if (m_disposed) {
        failLater(std::move(done), QStringLiteral("player unavailable"));
        return;
    }
    if (!isAllowedUrl(url)) {
        failLater(std::move(done), QStringLiteral("unsupported address"));
        return;
    }
    PendingOpen request{url, startMicros, std::move(done)};
    if (waitsForSurface()) {
        if (m_pendingOpen && m_pendingOpen->done)
            m_pendingOpen->done(false);
        m_pendingOpen = std::move(request);
        return;
    }
    startOpen(std::move(request));
}

void MpvMediaPlayer::surfaceReady()
{
    if (m_disposed || m_surfaceReady)
        return;
    m_surfaceReady = true;
    if (auto pending = std::exchange(m_pendingOpen, std::nullopt))
        startOpen(std::move(*pending));
}

void MpvMediaPlayer::startOpen(PendingOpen request)
{
    const quint64 serial = ++m_openSerial;
    m_currentEntry = -1;
    m_currentUrl = request.url;
    m_state.completed = false;
    // Every item starts from the automatic choice; the selection is what was asked for.
    for (const char *p : {"vid", "aid", "sid"})
        setString(QString::fromLatin1(p), QStringLiteral("auto"), {});
    m_state.tracks.currentVideo = m_state.tracks.currentAudio = m_state.tracks.currentSubtitle = QStringLiteral("auto");
    QStringList args = {QStringLiteral("loadfile"), request.url, QStringLiteral("replace")};
    if (request.startMicros)
        args << QStringLiteral("start=") + QString::number(double(*request.startMicros) / 1e6, 'f', 3);
    commandAsync(args, [this, serial, done = std::move(request.done)](mpv_event *e) {
        const bool ok = e->error >= 0;
        if (serial == m_openSerial && ok) {
            const auto *cmd = static_cast<mpv_event_command *>(e->data);
            if (cmd)
                m_currentEntry = nodeInt(cmd->result, "playlist_entry_id");
        }
        if (done)
            done(ok);
    });
    setString(QStringLiteral("pause"), QStringLiteral("no"), {});
}

void MpvMediaPlayer::play()
{
    setString(QStringLiteral("pause"), QStringLiteral("no"), {});
}

void MpvMediaPlayer::pause()
{
    setString(QStringLiteral("pause"), QStringLiteral("yes"), {});
}

void MpvMediaPlayer::seek(qint64 positionMicros)
{
    commandAsync({QStringLiteral("seek"), QString::number(double(positionMicros) / 1e6, 'f', 3), QStringLiteral("absolute")},
                 {});
}

void MpvMediaPlayer::setRate(double rate)
{
    setString(QStringLiteral("speed"), QString::number(rate, 'f', 4), {});
}

void MpvMediaPlayer::setVolume(double volume)
{
    setString(QStringLiteral("volume"), QString::number(volume, 'f', 2), {});
}

void MpvMediaPlayer::selectVideoTrack(const QString &id)
{
    m_state.tracks.currentVideo = id;
    setString(QStringLiteral("vid"), id, {});
}

void MpvMediaPlayer::selectAudioTrack(const QString &id)
{
    m_state.tracks.currentAudio = id;
    setString(QStringLiteral("aid"), id, {});
}

void MpvMediaPlayer::selectSubtitleTrack(const QString &id)
{
    m_state.tracks.currentSubtitle = id;
    setString(QStringLiteral("sid"), id, {});
}

void MpvMediaPlayer::setNativeProperty(const QString &name, const QString &value, Done done)
{
    if (m_disposed) {
        if (done)
            done(false);
        return;
    }
    setString(name, value, std::move(done));
}

void MpvMediaPlayer::observeNativeProperty(const QString &name, Done done)
{
    bool ok = false;
    if (!m_disposed) {
        quint64 id = ObsNativeFirst + quint64(m_nativeObserved.size());
        ok = mpv_observe_property(handle(), id, name.toUtf8().constData(), MPV_FORMAT_STRING) >= 0;
        if (ok)
            m_nativeObserved.insert(id, name);
    }
    if (done)
        done(ok);
}

void MpvMediaPlayer::nativeCommand(const QStringList &args, Done done)
{
    if (m_disposed) {
        if (done)
            done(false);
        return;
    }
    commandAsync(args, [done](mpv_event *e) {
        if (done)
            done(e->error >= 0);
    });
}

void MpvMediaPlayer::readNativeProperty(const QString &name, TextDone done)
{
    if (m_disposed) {
        if (done)
            done(QString());
        return;
    }
    const quint64 id = nextReply([done](mpv_event *e) {
        QString text;
        if (e->error >= 0 && e->data) {
            const auto *prop = static_cast<mpv_event_property *>(e->data);
            if (prop->format == MPV_FORMAT_STRING && prop->data)
                text = QString::fromUtf8(*static_cast<char **>(prop->data));
        }
        if (done)
            done(text);
    });
    if (mpv_get_property_async(handle(), id, name.toUtf8().constData(), MPV_FORMAT_STRING) < 0) {
        m_replies.remove(id);
        if (done)
            done(QString());
    }
}

} // namespace telvora

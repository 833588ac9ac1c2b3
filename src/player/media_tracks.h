#pragma once
// Tracks as the media player reports them, the language table and the labels of the tracks
// sheet.

#include <QList>
#include <QString>

#include <optional>

namespace telvora {

// One track; the ids "auto" and "no" are pseudo tracks, every other id a real track.
struct MediaTrack {
    QString id;
    QString title;
    QString language;
    bool image = false;
    bool albumArt = false;
    int width = 0;
    int height = 0;
    qint64 bitrate = 0; // bits per second
    QString codec;
    QString channels; // audio channel layout text
    // The back-end plays this track now (an automatic choice shows here).
    bool selected = false;

    bool isReal() const { return id != QLatin1String("auto") && id != QLatin1String("no"); }
    bool operator==(const MediaTrack &) const = default;
};

// The three lists and the current selection of each (the requested one: "auto" at first).
struct MediaTracks {
    QList<MediaTrack> video;
    QList<MediaTrack> audio;
    QList<MediaTrack> subtitle;
    QString currentVideo = QStringLiteral("auto");
    QString currentAudio = QStringLiteral("auto");
    QString currentSubtitle = QStringLiteral("auto");

    bool operator==(const MediaTracks &) const = default;
};

struct TrackLanguage {
    const char *code;
    const char *codes[3]; // unused places are null
    const char *nativeName; // UTF-8
};

// The fifteen languages, in order.
const QList<TrackLanguage> &TrackLanguageTable();

std::optional<QString> trackLanguageCode(const QString &language, const QString &title);
std::optional<QString> trackLanguageName(const QString &code);

// Labels of the tracks sheet; `n` counts the real tracks of the list from 1. `french` picks
// the language of the fallback label.
QString audioTrackLabel(const MediaTrack &track, int n, bool french = false);
QString subtitleTrackLabel(const MediaTrack &track, int n, bool french = false);
QString videoTrackLabel(const MediaTrack &track);

QList<MediaTrack> realTracks(const QList<MediaTrack> &tracks);

// The subtitle track in force: the one asked for, else (automatic) the one the back-end shows,
// else "no".
QString subtitleInForce(const MediaTracks &tracks);

} // namespace telvora

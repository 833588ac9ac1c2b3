// The tracks sheet's rows: headings, entries, the no-track line and the speeds.

#include "player/player_controls.h"

#include "player/media_tracks.h"
#include "shell/app.h"
#include "shell/localization.h"

namespace telvora {

// ---- Tracks sheet

namespace {

// The values fill TrackSheetRow by position, so their order must follow its fields. Headings and
// plain text leave type and id empty and are never marked.
TrackSheetRow sheetRow(const QString &kind, const QString &text, const QString &type = {}, const QString &id = {},
                       bool marked = false)
{
    return {kind, text, type, id, marked};
}

} // namespace

// Builds the rows from the current tracks at each call, in a fixed order: quality, audio,
// subtitles, speeds. An index into the list is therefore good only until the tracks change.
// Without a controller the list is empty.
QList<TrackSheetRow> PlayerControls::trackEntries() const
{
    QList<TrackSheetRow> rows;
    if (!m_controller)
        return rows;
    const AppLocalizations &t = l10n();
    const MediaTracks &tracks = m_controller->tracks();
    const QString automatic = t.tx(QStringLiteral("Automatic"), QStringLiteral("Automatique"));
    QList<MediaTrack> video;
    // Still images and album art are dropped before counting, so a cover beside one real video
    // track does not create a quality section.
    for (const MediaTrack &track : realTracks(tracks.video))
        if (!track.image && !track.albumArt)
            video << track;
    // Tallest picture first: heights 480, 1080, 720 become 1080, 720, 480. The stable sort keeps
    // tracks of equal height in their reported order.
    std::stable_sort(video.begin(), video.end(),
                     [](const MediaTrack &a, const MediaTrack &b) { return a.height > b.height; });
    const QList<MediaTrack> audio = realTracks(tracks.audio);
    const QList<MediaTrack> subtitles = realTracks(tracks.subtitle);
    bool anySection = false;
    // One track leaves nothing to choose, so the section needs at least two.
    if (video.size() >= 2) {
        anySection = true;
        rows << sheetRow(QStringLiteral("heading"), t.tx(QStringLiteral("Quality"), QStringLiteral("Qualité")));
        rows << sheetRow(QStringLiteral("entry"), automatic, QStringLiteral("video"), QStringLiteral("auto"),
                         tracks.currentVideo == QLatin1String("auto"));
        for (const MediaTrack &track : video)
            rows << sheetRow(QStringLiteral("entry"), videoTrackLabel(track), QStringLiteral("video"), track.id,
                             tracks.currentVideo == track.id);
    }
    if (audio.size() >= 2) {
        anySection = true;
        rows << sheetRow(QStringLiteral("heading"), QStringLiteral("Audio"));
        rows << sheetRow(QStringLiteral("entry"), automatic, QStringLiteral("audio"), QStringLiteral("auto"),
                         tracks.currentAudio == QLatin1String("auto"));
        // Labels get a number counted from 1, while the row keeps the track's own id for the
        // selection.
        for (int i = 0; i < audio.size(); ++i)
            rows << sheetRow(QStringLiteral("entry"), audioTrackLabel(audio[i], i + 1, t.isFrench()),
                             QStringLiteral("audio"), audio[i].id, tracks.currentAudio == audio[i].id);
    }
    // One subtitle track is enough here, because Off is already a second choice.
    if (!subtitles.isEmpty()) {
        anySection = true;
        rows << sheetRow(QStringLiteral("heading"), t.tx(QStringLiteral("Subtitles"), QStringLiteral("Sous-titres")));
        // No automatic entry: what the back-end chose by itself is marked as what it is.
        const QString inForce = subtitleInForce(tracks);
        rows << sheetRow(QStringLiteral("entry"), t.tx(QStringLiteral("Off"), QStringLiteral("Désactivés")),
                         QStringLiteral("subtitle"), QStringLiteral("no"), inForce == QLatin1String("no"));
        for (int i = 0; i < subtitles.size(); ++i)
            rows << sheetRow(QStringLiteral("entry"), subtitleTrackLabel(subtitles[i], i + 1, t.isFrench()),
                             QStringLiteral("subtitle"), subtitles[i].id, inForce == subtitles[i].id);
    }
    const bool speeds = m_controller->isVod();
    // The line for an empty sheet can only appear on a live stream, since a VOD always gets the
    // speed rows.
    if (!anySection && !speeds)
        rows << sheetRow(QStringLiteral("text"), t.tx(QStringLiteral("This stream has no other track."),
                                                      QStringLiteral("Ce flux ne propose pas d'autre piste.")));
    if (speeds) {
        rows << sheetRow(QStringLiteral("heading"),
                         t.tx(QStringLiteral("Playback speed"), QStringLiteral("Vitesse de lecture")));
        // These factors are all exact in binary, so comparing with == is reliable. A user speed
        // outside the list leaves no row marked.
        for (double speed : {0.5, 0.75, 1.0, 1.25, 1.5, 2.0})
            rows << sheetRow(QStringLiteral("speed"), formatSpeedFactor(speed), QStringLiteral("speed"),
                             QString::number(speed), m_controller->userSpeed() == speed);
    }
    return rows;
}

// Returns an index into trackEntries, headings included, or -1 when nothing suits. With a quality
// section it is 1, just after the heading.
int PlayerControls::trackFirstFocus() const
{
    const QList<TrackSheetRow> rows = trackEntries();
    // The first entry after the first heading is the section's "Automatic" or "Off".
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == QLatin1String("entry"))
            return i;
    }
    // Reached when there is no track section. At normal speed the rows are the heading, 0.5, 0.75
    // and 1, so the result is 3.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == QLatin1String("speed") && rows[i].marked)
            return i;
    }
    return -1;
}

} // namespace telvora

/*
 * Sends a user's track choice to the player, remembers its language, and finds that language again
 * among the tracks of a later attempt. The manual audio and subtitle methods select first and
 * store after. autoSelect reads the same two keys but never writes them, so an automatic match
 * cannot change what the user chose. Without a player nothing is selected or stored.
 */
#include "player/track_choice.h"

#include "base/preferences.h"
#include "player/media_player.h"

namespace telvora {

namespace {

// Stores the track's language under `key`, or forgets it when the track names none.
void storeLanguage(PreferenceStore *preferences, const QString &key, const MediaTrack &track)
{
    // "auto" stands for no language, so choosing it clears the stored one and autoSelect then
    // leaves that kind of track alone.
    const auto code = track.id == QLatin1String("auto") ? std::nullopt : trackLanguageCode(track.language, track.title);
    if (code)
        preferences->setString(key, *code);
    else
        preferences->remove(key);
}

} // namespace

void TrackChoice::selectVideo(const MediaTrack &track)
{
    if (m_player)
        m_player->selectVideoTrack(track.id);
}

void TrackChoice::selectAudio(const MediaTrack &track)
{
    if (!m_player)
        return;
    m_player->selectAudioTrack(track.id);
    if (m_preferences)
        storeLanguage(m_preferences, kAudioLanguageKey, track);
}

void TrackChoice::selectSubtitle(const MediaTrack &track)
{
    if (!m_player)
        return;
    m_player->selectSubtitleTrack(track.id);
    if (!m_preferences)
        return;
    // Subtitles off is stored as a value of its own, because a removed key means no preference,
    // while "off" makes autoSelect switch subtitles off.
    if (track.id == QLatin1String("no"))
        m_preferences->setString(kSubtitleLanguageKey, QStringLiteral("off"));
    else
        storeLanguage(m_preferences, kSubtitleLanguageKey, track);
}

void TrackChoice::selectById(const MediaTracks &tracks, const QString &type, const QString &id)
{
    const auto find = [&](const QList<MediaTrack> &list) {
        for (const MediaTrack &t : list)
            if (t.id == id)
                return t;
        // An id that is not in the list still reaches the player. "auto" and "no" are recognised
        // by id alone, so they work without a listed track.
        MediaTrack pseudo;
        pseudo.id = id;
        return pseudo;
    };
    if (type == QLatin1String("video"))
        selectVideo(find(tracks.video));
    else if (type == QLatin1String("audio"))
        selectAudio(find(tracks.audio));
    else if (type == QLatin1String("subtitle"))
        selectSubtitle(find(tracks.subtitle));
}

void TrackChoice::autoSelect(const MediaTracks &tracks)
{
    if (m_applied || !m_player)
        return;
    const QList<MediaTrack> audio = realTracks(tracks.audio);
    const QList<MediaTrack> subtitles = realTracks(tracks.subtitle);
    // Returns before m_applied is set, so a call that comes before any real track does not use up
    // the attempt.
    if (audio.isEmpty() && subtitles.isEmpty())
        return;
    // Set even when nothing matches below, so a later track update cannot undo a choice the user
    // has made since.
    m_applied = true;
    if (!m_preferences)
        return;
    const MediaTracks &current = m_player->state().tracks;
    if (const auto wanted = m_preferences->getString(kAudioLanguageKey)) {
        for (const MediaTrack &t : audio) {
            // The first match in list order wins: with codes en, fr, fr and fr stored, the second
            // track is taken. A track without a code matches nothing.
            if (trackLanguageCode(t.language, t.title) == *wanted) {
                if (current.currentAudio != t.id)
                    m_player->selectAudioTrack(t.id);
                break;
            }
        }
    }
    if (const auto wanted = m_preferences->getString(kSubtitleLanguageKey)) {
        if (*wanted == QLatin1String("off")) {
            if (current.currentSubtitle != QLatin1String("no"))
                m_player->selectSubtitleTrack(QStringLiteral("no"));
            return;
        }
        for (const MediaTrack &t : subtitles) {
            if (trackLanguageCode(t.language, t.title) == *wanted) {
                if (current.currentSubtitle != t.id)
                    m_player->selectSubtitleTrack(t.id);
                break;
            }
        }
    }
}

} // namespace telvora

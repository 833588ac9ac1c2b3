#pragma once
// Track choice of one player: the user's choices (stored as the preferred languages) and, once
// per attempt, the automatic choice of the stored languages among the tracks offered.

#include "player/media_tracks.h"

#include <QString>

namespace telvora {

class MediaPlayer;
class PreferenceStore;

inline const QString kAudioLanguageKey = QStringLiteral("player_audio_language");
inline const QString kSubtitleLanguageKey = QStringLiteral("player_subtitle_language");

class TrackChoice {
public:
    explicit TrackChoice(PreferenceStore *preferences) : m_preferences(preferences) {}

    void setPlayer(MediaPlayer *player) { m_player = player; }
    // A new attempt: the stored languages apply once more.
    void resetApplied() { m_applied = false; }

    void selectVideo(const MediaTrack &track);
    void selectAudio(const MediaTrack &track);
    void selectSubtitle(const MediaTrack &track);
    // By type ("video", "audio", "subtitle") among `tracks`; an unknown id is a pseudo track.
    void selectById(const MediaTracks &tracks, const QString &type, const QString &id);
    // The stored languages among the real tracks offered, once per attempt.
    void autoSelect(const MediaTracks &tracks);

private:
    PreferenceStore *m_preferences;
    MediaPlayer *m_player = nullptr;
    bool m_applied = false;
};

} // namespace telvora

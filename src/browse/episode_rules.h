#pragma once
// Rules over the episodes of one series: their labels, their watch progress, the series' main
// action (start, resume, next or replay), and stepping across seasons.

#include "library/watch_progress.h"
#include "sources/xtream_details.h"

#include <QString>

#include <functional>
#include <optional>

namespace telvora {

class AppLocalizations;

// What the progress store knows of an episode: its panel id, playlist and own duration.
EpisodeRef episodeRef(const SeriesEpisode &episode);

// "S1·E4" (U+00B7), numbers without leading zeros.
QString episodeLabel(const SeriesEpisode &episode);

// The stored progress of an episode, or none; tests give their own.
using EpisodeProgressReader = std::function<std::optional<PlaybackProgress>(const SeriesEpisode &)>;
// WatchProgressStore::readEpisodeProgress.
EpisodeProgressReader storedEpisodeProgress();

bool isEpisodeFinished(const SeriesEpisode &episode, const EpisodeProgressReader &progress);
// Not finished and at least 30 s in.
std::optional<qint64> episodeResumePoint(const SeriesEpisode &episode, const EpisodeProgressReader &progress);

enum class ContinueKind { start, resume, next, replay };

struct EpisodeChoice {
    SeriesEpisode episode;
    ContinueKind kind = ContinueKind::start;
    // Resume only.
    std::optional<qint64> positionMicros;
};

// The series' main action: the remembered episode when it can be resumed, else the first
// unfinished episode after it (wrapping to the start of the list), else the first episode again.
// None without episodes.
std::optional<EpisodeChoice> chooseEpisode(const SeriesInfo &details, const std::optional<QString> &rememberedId,
                                           const EpisodeProgressReader &progress);

// The finished episodes of a season, or of the whole series.
int watchedEpisodeCount(const SeriesInfo &details, std::optional<qint64> season, const EpisodeProgressReader &progress);

// The episode after (before) the first one with the same id, across seasons; none at the end
// (start) of the list and for an episode not in it.
std::optional<SeriesEpisode> nextEpisodeAfter(const SeriesInfo &details, const SeriesEpisode &episode);
std::optional<SeriesEpisode> previousEpisodeBefore(const SeriesInfo &details, const SeriesEpisode &episode);

// How much of the episode was watched, 0…1: 0 when finished or without a stored duration above 0.
double episodeWatchedFraction(const std::optional<PlaybackProgress> &progress);

// The main action's text.
QString episodeChoiceLabel(const AppLocalizations &l10n, const EpisodeChoice &choice);
// "<number>. <title>", "Episode <number>" standing in for a missing title.
QString episodeRowTitle(const AppLocalizations &l10n, const SeriesEpisode &episode);
// "<whole minutes> min" from one whole minute on; empty below.
QString episodeMinutesText(const SeriesEpisode &episode);

} // namespace telvora

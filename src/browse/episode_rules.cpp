/*
 * Decides what a series offers next and how its episodes are labelled, from the ordered episode
 * list and a progress reader passed in by the caller. The reader keeps the rules apart from the
 * store: storedEpisodeProgress supplies the real one, and the finished and resume checks both go
 * through it. chooseEpisode combines those checks into one action, which episodeChoiceLabel turns
 * into text. Stepping relies on list order and episode ids alone, so seasons need no special case.
 */
#include "browse/episode_rules.h"

#include "shell/localization.h"
#include "shell/ui/display_elements.h"

#include <algorithm>

namespace telvora {

EpisodeRef episodeRef(const SeriesEpisode &episode)
{
    std::optional<qint64> duration;
    // Whole seconds become microseconds, widened to 64 bits first: 1500 s gives 1'500'000'000. An
    // unknown duration stays none instead of becoming 0.
    if (episode.duration)
        duration = qint64(episode.duration->count()) * 1'000'000;
    return EpisodeRef{episode.id, episode.sourcePlaylist, duration};
}

QString episodeLabel(const SeriesEpisode &episode)
{
    return QStringLiteral("S%1\u00B7E%2").arg(episode.season).arg(episode.episodeNum);
}

EpisodeProgressReader storedEpisodeProgress()
{
    // Asks the store at every call rather than holding a snapshot, so a reader that is kept still
    // sees progress written later.
    return [](const SeriesEpisode &episode) { return WatchProgressStore::readEpisodeProgress(episodeRef(episode)); };
}

bool isEpisodeFinished(const SeriesEpisode &episode, const EpisodeProgressReader &progress)
{
    const std::optional<PlaybackProgress> p = progress(episode);
    // An episode without stored progress counts as unfinished.
    return p && p->isFinished();
}

std::optional<qint64> episodeResumePoint(const SeriesEpisode &episode, const EpisodeProgressReader &progress)
{
    const std::optional<PlaybackProgress> p = progress(episode);
    return p ? p->resumePoint() : std::nullopt;
}

std::optional<EpisodeChoice> chooseEpisode(const SeriesInfo &details, const std::optional<QString> &rememberedId,
                                           const EpisodeProgressReader &progress)
{
    const std::vector<SeriesEpisode> &episodes = details.episodes();
    if (episodes.empty())
        return std::nullopt;
    const qsizetype count = qsizetype(episodes.size());
    // Stays -1 when nothing is remembered or the id is no longer in the list; the search below
    // then starts at index 0 and covers the whole list.
    qsizetype remembered = -1;
    if (rememberedId) {
        for (qsizetype i = 0; i < count && remembered < 0; ++i) {
            if (episodes[size_t(i)].id == *rememberedId)
                remembered = i;
        }
    }
    if (remembered >= 0) {
        const SeriesEpisode &last = episodes[size_t(remembered)];
        if (const std::optional<qint64> point = episodeResumePoint(last, progress))
            return EpisodeChoice{last, ContinueKind::resume, point};
    }
    std::vector<bool> finished(episodes.size());
    for (size_t i = 0; i < episodes.size(); ++i)
        finished[i] = isEpisodeFinished(episodes[i], progress);
    // The remembered episode was left early or is done: what follows it comes first.
    qsizetype candidate = -1;
    // With five episodes, the second remembered and the third finished, this picks the fourth. If
    // the third to fifth are all finished, the next loop wraps round and tries the first.
    for (qsizetype i = remembered + 1; i < count && candidate < 0; ++i) {
        if (!finished[size_t(i)])
            candidate = i;
    }
    // The remembered one, left before it could be resumed, is not offered again from here.
    for (qsizetype i = 0; i < count && candidate < 0; ++i) {
        if (i != remembered && !finished[size_t(i)])
            candidate = i;
    }
    // Also reached when the remembered episode is the sole unfinished one but has no resume point:
    // the offer is then the first episode again, not the remembered one.
    if (candidate < 0)
        return EpisodeChoice{episodes.front(), ContinueKind::replay, std::nullopt};
    const SeriesEpisode &chosen = episodes[size_t(candidate)];
    // The candidate may have been left partway through on an earlier occasion, so it too is
    // resumed where possible.
    if (const std::optional<qint64> point = episodeResumePoint(chosen, progress))
        return EpisodeChoice{chosen, ContinueKind::resume, point};
    // "Start" is kept for a series with no trace of watching; one finished or remembered episode
    // is enough to call the candidate the next one.
    const bool anyFinished = std::find(finished.begin(), finished.end(), true) != finished.end();
    return EpisodeChoice{chosen, anyFinished || remembered >= 0 ? ContinueKind::next : ContinueKind::start,
                         std::nullopt};
}

int watchedEpisodeCount(const SeriesInfo &details, std::optional<qint64> season, const EpisodeProgressReader &progress)
{
    int count = 0;
    for (const SeriesEpisode &episode : details.episodes()) {
        // Without a season the first test passes for the whole list, which gives the count for the
        // series.
        if ((!season || episode.season == *season) && isEpisodeFinished(episode, progress))
            ++count;
    }
    return count;
}

namespace {

// Compares ids alone, so an episode copied earlier is still found after its other fields changed.
// With duplicate ids the first entry decides the position.
qsizetype indexOfEpisode(const SeriesInfo &details, const SeriesEpisode &episode)
{
    const std::vector<SeriesEpisode> &episodes = details.episodes();
    for (size_t i = 0; i < episodes.size(); ++i) {
        if (episodes[i].id == episode.id)
            return qsizetype(i);
    }
    return -1;
}

} // namespace

std::optional<SeriesEpisode> nextEpisodeAfter(const SeriesInfo &details, const SeriesEpisode &episode)
{
    const qsizetype i = indexOfEpisode(details, episode);
    // Covers an episode that is not in the list as well as the last one.
    if (i < 0 || i + 1 >= qsizetype(details.episodes().size()))
        return std::nullopt;
    return details.episodes()[size_t(i + 1)];
}

std::optional<SeriesEpisode> previousEpisodeBefore(const SeriesInfo &details, const SeriesEpisode &episode)
{
    const qsizetype i = indexOfEpisode(details, episode);
    // Index 0 has nothing before it, and -1 means not found; both give none.
    if (i <= 0)
        return std::nullopt;
    return details.episodes()[size_t(i - 1)];
}

double episodeWatchedFraction(const std::optional<PlaybackProgress> &progress)
{
    if (!progress || progress->isFinished())
        return 0;
    // Both values are cut to whole seconds first, and a duration under one second becomes 0 and
    // returns early, which avoids a division by zero. 600.5 s of 1200.9 s gives 600 / 1200 = 0.5;
    // a position past the end is clamped to 1.
    const qint64 duration = progress->durationMicros / 1'000'000;
    if (duration <= 0)
        return 0;
    const qint64 position = progress->positionMicros / 1'000'000;
    return std::clamp(double(position) / double(duration), 0.0, 1.0);
}

QString episodeChoiceLabel(const AppLocalizations &l10n, const EpisodeChoice &choice)
{
    const QString label = episodeLabel(choice.episode);
    switch (choice.kind) {
    case ContinueKind::start:
        return l10n.tx(QStringLiteral("Start "), QStringLiteral("Lancer ")) + label;
    case ContinueKind::resume: {
        const QString time = formatDuration(choice.positionMicros.value_or(0));
        // One translated pattern with placeholders, since label and time sit inside the sentence,
        // not just at its end.
        return l10n.tx(QStringLiteral("Resume %1 at %2"), QStringLiteral("Reprendre %1 à %2")).arg(label, time);
    }
    case ContinueKind::next:
        return l10n.tx(QStringLiteral("Next episode · "), QStringLiteral("Épisode suivant · ")) + label;
    // Leaves the switch for the shared return below, which also gives the function a result for a
    // value outside the enum.
    case ContinueKind::replay:
        break;
    }
    return l10n.tx(QStringLiteral("Watch again from the start"), QStringLiteral("Revoir depuis le début"));
}

QString episodeRowTitle(const AppLocalizations &l10n, const SeriesEpisode &episode)
{
    const QString number = QString::number(episode.episodeNum);
    // Episode 4 without a title becomes "4. Episode 4".
    const QString title = episode.title ? *episode.title
                                        : l10n.tx(QStringLiteral("Episode "), QStringLiteral("Épisode ")) + number;
    return number + QStringLiteral(". ") + title;
}

QString episodeMinutesText(const SeriesEpisode &episode)
{
    // Integer division drops the rest: 59 s gives no text, 119 s gives "1 min" and 3000 s gives
    // "50 min".
    if (!episode.duration || episode.duration->count() < 60)
        return {};
    return QString::number(episode.duration->count() / 60) + QStringLiteral(" min");
}

} // namespace telvora

/*
 * Answers what the programme views ask about a channel. The base class is a guide with nothing in
 * it: no channel is guided, and its tasks finish with null or an empty list. SourceProgrammeGuide
 * passes requests to its programme source and decides by playlist kind alone whether a channel is
 * guided.
 */
#include "sources/programme_guide.h"

#include "sources/playlist_registry.h"

namespace telvora {

bool ProgrammeGuide::isGuided(const Channel &) const { return false; }

QCoro::Task<ProgrammePtr> ProgrammeGuide::currentProgramme(ChannelPtr, int, StillWanted)
{
    co_return ProgrammePtr();
}

QCoro::Task<std::vector<ProgrammePtr>> ProgrammeGuide::shortEpg(ChannelPtr)
{
    co_return std::vector<ProgrammePtr>{};
}

SourceProgrammeGuide::SourceProgrammeGuide(ProgrammeSource &source, QObject *parent)
    : ProgrammeGuide(parent), m_source(&source)
{
}

bool SourceProgrammeGuide::isGuided(const Channel &channel) const { return PlaylistRegistry::isXtreamChannel(channel); }

QCoro::Task<ProgrammePtr> SourceProgrammeGuide::currentProgramme(ChannelPtr channel, int priority,
                                                                 StillWanted stillWanted)
{
    // The source's own task is returned, so its result and errors reach the caller unchanged.
    return m_source->currentProgramme(std::move(channel), priority, std::move(stillWanted));
}

QCoro::Task<std::vector<ProgrammePtr>> SourceProgrammeGuide::shortEpg(ChannelPtr channel)
{
    return m_source->shortEpg(std::move(channel));
}

} // namespace telvora

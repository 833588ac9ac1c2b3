/*
 * Connects QML's guide and channel properties to a NowNextState and turns its programmes into
 * maps. The channel is held back until componentComplete(), which starts the ticks and hands it
 * over; later changes go straight through.
 */
#include "sources/now_next_controller.h"

namespace telvora {

NowNextController::NowNextController(QObject *parent)
    : QObject(parent), m_state(m_link.shortEpg(), [link = m_link](const Channel &c) { return link.isGuided(c); })
{
    m_state.setOnChanged([this] { emit changed(); });
}

NowNextController::~NowNextController() = default;

void NowNextController::setGuide(ProgrammeGuide *guide)
{
    if (guide == m_link.guide())
        return;
    m_link.setGuide(guide);
    emit inputsChanged();
}

void NowNextController::setChannel(const ChannelItem &channel)
{
    if (channel == m_channel)
        return;
    m_channel = channel;
    if (m_complete)
        m_state.setChannel(channel.channel());
    emit inputsChanged();
    // The state stays silent for a null channel or an unchanged address, so the signal is raised
    // here too.
    emit changed();
}

void NowNextController::componentComplete()
{
    m_complete = true;
    m_tick.start(kNowNextTickMs, [this] { m_state.tick(); });
    m_state.setChannel(m_channel.channel());
}

QVariantMap NowNextController::current() const
{
    // The state's stored time, not a fresh clock reading, so the map matches the moment the
    // programme was chosen for.
    return programmeForQml(m_state.current(), m_state.now());
}

QVariantMap NowNextController::next() const
{
    return programmeForQml(m_state.next(), m_state.now());
}

} // namespace telvora

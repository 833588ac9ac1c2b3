/*
 * Keeps the inputs a view sets and builds the caption state from them when start() runs; until
 * then title and progress read as empty and 0. After that, minute ticks and channel changes go to
 * the state, whose change callback is passed on as changed(), so that bindings read the properties
 * again.
 */
#include "sources/now_playing_controller.h"

#include "shell/ui/minute_clock.h"

namespace telvora {

NowPlayingController::NowPlayingController(QObject *parent) : QObject(parent) {}

NowPlayingController::~NowPlayingController()
{
    // The state goes first, so a lookup still out finds itself unwanted before the clock is let
    // go.
    m_state.reset();
    if (m_listening) {
        disconnect(m_clock);
        MinuteClock::instance().removeListener();
    }
}

NowPlayingState &NowPlayingController::state()
{
    if (!m_state) {
        m_state = std::make_unique<NowPlayingState>(
            m_link.currentProgramme(), [link = m_link](const Channel &c) { return link.isGuided(c); }, m_priority);
        m_state->setOnChanged([this] { emit changed(); });
    }
    return *m_state;
}

void NowPlayingController::setGuide(ProgrammeGuide *guide)
{
    if (guide == m_link.guide())
        return;
    m_link.setGuide(guide);
    emit inputsChanged();
}

void NowPlayingController::setChannel(const ChannelItem &channel)
{
    if (channel == m_channel)
        return;
    const bool first = !m_channel.valid();
    m_channel = channel;
    if (m_state) {
        m_state->setChannel(channel.channel());
        // The state's setChannel() loads by itself only when one channel replaces another, so the
        // first valid channel needs this call.
        if (first)
            m_state->load();
    }
    emit inputsChanged();
    emit changed();
}

void NowPlayingController::setPriority(int priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    emit inputsChanged();
}

void NowPlayingController::start()
{
    if (m_listening)
        return;
    m_listening = true;
    MinuteClock &clock = MinuteClock::instance();
    clock.addListener();
    // The clock's milliseconds become the state's microseconds: 60,000 ms is passed on as
    // 60,000,000.
    m_clock = connect(&clock, &MinuteClock::valueChanged, this, [this] {
        state().minuteTick(MinuteClock::instance().value().toMSecsSinceEpoch() * 1000);
    });
    state().setChannel(m_channel.channel());
    state().load();
}

QString NowPlayingController::title() const
{
    const ProgrammePtr shown = m_state ? m_state->shown() : nullptr;
    return shown ? shown->title() : QString();
}

double NowPlayingController::progress() const
{
    const ProgrammePtr shown = m_state ? m_state->shown() : nullptr;
    // Measured at the state's own now, the moment shown() also judged by.
    return shown ? shown->progressAt(m_state->now()) : 0.0;
}

} // namespace telvora

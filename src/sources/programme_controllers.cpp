/*
 * Feeds three kinds of programme view: a panel with a list, a one-line caption and a now-and-next
 * block. Each controller keeps the guide and channel given by QML, passes the channel to a state
 * object and emits changed when that object reports, so that the views read the getters again.
 * Requests go through a GuideLink whose copies share one guide pointer, so a state built in a
 * constructor still reaches a guide set later. The first load comes from start(), or from
 * componentComplete() for the now-and-next block.
 */
#include "sources/programme_controllers.h"

#include "base/clock.h"
#include "shell/app.h"
#include "shell/ui/minute_clock.h"

#include <chrono>

namespace telvora {

namespace {

bool screensInFrench()
{
    // Without an App instance the answer is false, so day headers are asked for with french off.
    const App *app = App::instance();
    return app && app->language() == QLatin1String("fr");
}

} // namespace

QVariantMap programmeForQml(const ProgrammePtr &programme, qint64 now)
{
    if (!programme)
        return {};
    return {
        {QStringLiteral("title"), programme->title()},
        {QStringLiteral("description"), programme->description().value_or(QString())},
        {QStringLiteral("times"), programmeTimes(*programme)},
        {QStringLiteral("start"), formatClockTime(programme->start())},
        {QStringLiteral("progress"), programme->progressAt(now)},
    };
}

std::vector<UpcomingRow> upcomingRows(const std::vector<ProgrammePtr> &upcoming, qint64 now, bool french)
{
    std::vector<UpcomingRow> rows;
    // Each row is compared with the one before it, the first with now, so the list must be in
    // start order and hold no null. With now Monday 20:00 and starts at Monday 21:00, Tuesday
    // 00:30 and Tuesday 02:00, only the 00:30 row gets a header.
    qint64 previous = now;
    for (const ProgrammePtr &programme : upcoming) {
        rows.push_back({programme->title(), programme->description().value_or(QString()), programmeTimes(*programme),
                        formatClockTime(programme->start()), programme->progressAt(now),
                        programmeDayHeader(previous, programme->start(), now, french).value_or(QString())});
        previous = programme->start();
    }
    return rows;
}

bool GuideLink::isGuided(const Channel &channel) const
{
    // The pointer turns null when the guide is destroyed, and the channel then counts as unguided.
    const ProgrammeGuide *guide = m_guide->data();
    return guide && guide->isGuided(channel);
}

ChannelProgrammeState::Request GuideLink::shortEpg() const
{
    return [guide = m_guide](ChannelPtr channel) -> QCoro::Task<std::vector<ProgrammePtr>> {
        // Read at each request, so a replaced guide answers the next one. The captured box is not
        // touched after the co_await, only the coroutine's locals are.
        QPointer<ProgrammeGuide> current = *guide;
        if (!current)
            co_return std::vector<ProgrammePtr>{};
        auto fetching = current->shortEpg(std::move(channel));
        co_return co_await fetching;
    };
}

NowPlayingState::Request GuideLink::currentProgramme() const
{
    return [guide = m_guide](ChannelPtr channel, int priority, StillWanted wanted) -> QCoro::Task<ProgrammePtr> {
        QPointer<ProgrammeGuide> current = *guide;
        if (!current)
            co_return ProgrammePtr();
        auto fetching = current->currentProgramme(std::move(channel), priority, std::move(wanted));
        co_return co_await fetching;
    };
}

void RepeatingTick::start(int ms, std::function<void()> callback)
{
    m_ms = ms;
    m_callback = std::move(callback);
    scheduleNext();
}

void RepeatingTick::scheduleNext()
{
    m_task.cancel();
    m_task = appScheduler().schedule(std::chrono::milliseconds(m_ms), [this] {
        // The next one first: the callback may stop the ticks.
        scheduleNext();
        m_callback();
    });
}

// m_link is declared before m_state and so is ready when the state takes its closures. The
// lambda's copy of the link shares the guide pointer with m_link.
ChannelProgrammeController::ChannelProgrammeController(QObject *parent)
    : QObject(parent), m_state(m_link.shortEpg(), [link = m_link](const Channel &c) { return link.isGuided(c); })
{
    m_state.setOnChanged([this] { emit changed(); });
    // Before any binding that reads the panel: the rows are current when it does.
    connect(this, &ChannelProgrammeController::changed, this, [this] { m_upcoming.setRows(upcoming()); });
    // Day headers depend on the language, and changed makes the rows be built again.
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &ChannelProgrammeController::changed);
}

ChannelProgrammeController::~ChannelProgrammeController() = default;

void ChannelProgrammeController::setGuide(ProgrammeGuide *guide)
{
    if (guide == m_link.guide())
        return;
    // The state's closures see the new guide through the shared pointer. No load is started here;
    // changed only has the views read their values again.
    m_link.setGuide(guide);
    emit inputsChanged();
    emit changed();
}

void ChannelProgrammeController::setChannel(const ChannelItem &channel)
{
    if (channel == m_channel)
        return;
    // Must be read before m_channel is overwritten. It covers a start() that ran with no channel
    // yet: the load made then had nothing to show, so the first real channel asks for its own.
    const bool first = !m_channel.valid();
    m_channel = channel;
    // Before the first frame a new channel only waits for it; the state loads a channel of
    // another address itself, and the first one given after the first frame is loaded here.
    m_state.setChannel(channel.channel());
    if (first && m_started)
        m_state.load();
    emit inputsChanged();
    emit changed();
}

void ChannelProgrammeController::start()
{
    if (m_started)
        return;
    // Set once, so a second call neither restarts the ticks nor loads again. The first tick comes
    // a full interval later, hence the direct load.
    m_started = true;
    m_tick.start(kProgrammeListTickMs, [this] { m_state.tick(); });
    m_state.load();
}

ChannelProgrammeController::Status ChannelProgrammeController::status() const
{
    switch (m_state.status()) {
    case ChannelProgrammeState::Status::loading: return Status::Loading;
    case ChannelProgrammeState::Status::ready: return Status::Ready;
    case ChannelProgrammeState::Status::unavailable: return Status::Unavailable;
    }
    return Status::Unavailable;
}

QVariantMap ChannelProgrammeController::current() const
{
    // Progress is measured at the fetch time, the same now that the upcoming rows use, so the
    // whole panel agrees on one moment.
    return programmeForQml(m_state.split().current, m_state.fetchedAt());
}

std::vector<UpcomingRow> ChannelProgrammeController::upcoming() const
{
    return upcomingRows(m_state.split().upcoming, m_state.fetchedAt(), screensInFrench());
}

NowPlayingController::NowPlayingController(QObject *parent) : QObject(parent) {}

NowPlayingController::~NowPlayingController()
{
    // The state goes first, while this object is still whole, because its callback emits changed.
    // The clock's listener is removed only if start() added it, which keeps the two calls paired.
    m_state.reset();
    if (m_listening) {
        disconnect(m_clock);
        MinuteClock::instance().removeListener();
    }
}

NowPlayingState &NowPlayingController::state()
{
    // Built on first use, and the priority is read just then: a later setPriority() changes the
    // property but not this state. The getters test m_state themselves, so reading a title before
    // start() builds nothing.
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
    // Before start() there is no state; the channel is only stored, and start() hands it over.
    if (m_state) {
        m_state->setChannel(channel.channel());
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
    m_clock = connect(&clock, &MinuteClock::valueChanged, this, [this] {
        // The clock value is turned from milliseconds into microseconds: 60,000 ms becomes
        // 60,000,000.
        state().minuteTick(MinuteClock::instance().value().toMSecsSinceEpoch() * 1000);
    });
    // The channel goes in before the load, which needs it.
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
    return shown ? shown->progressAt(m_state->now()) : 0.0;
}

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
    // QML may set guide and channel in either order while the object is being built. Until
    // componentComplete() the channel is only stored, so the state is not given one before the
    // guide is known.
    if (m_complete)
        m_state.setChannel(channel.channel());
    emit inputsChanged();
    emit changed();
}

void NowNextController::componentComplete()
{
    m_complete = true;
    m_tick.start(kNowNextTickMs, [this] { m_state.tick(); });
    // There is no separate load() here: handing over the channel is what sets the state going.
    m_state.setChannel(m_channel.channel());
}

QVariantMap NowNextController::current() const
{
    return programmeForQml(m_state.current(), m_state.now());
}

QVariantMap NowNextController::next() const
{
    return programmeForQml(m_state.next(), m_state.now());
}

} // namespace telvora

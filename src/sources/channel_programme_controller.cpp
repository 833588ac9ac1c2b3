/*
 * Feeds a QML programme panel from ChannelProgrammeState. Guide and channel go in through the
 * setters, and start() begins the loads and the repeating tick. A change in the state, the inputs
 * or the interface language ends in changed(), which first rebuilds the upcoming rows and then
 * lets bindings read them again. Both setters return early on an equal value, so rebinding the
 * same one emits nothing.
 */
#include "sources/channel_programme_controller.h"

#include "base/clock.h"
#include "shell/app.h"
#include "sources/programme_views.h"

namespace telvora {

namespace {

bool screensInFrench()
{
    const App *app = App::instance();
    return app && app->language() == QLatin1String("fr");
}

} // namespace

// Each header compares a start with the row before it, the first with now. With now on Monday at
// 22:00 and starts on Monday 23:00, Tuesday 01:00 and Tuesday 02:00, only the 01:00 row gets one.
std::vector<UpcomingRow> upcomingRows(const std::vector<ProgrammePtr> &upcoming, qint64 now, bool french)
{
    std::vector<UpcomingRow> rows;
    qint64 previous = now;
    for (const ProgrammePtr &programme : upcoming) {
        rows.push_back({programme->title(), programme->description().value_or(QString()), programmeTimes(*programme),
                        formatClockTime(programme->start()), programme->progressAt(now),
                        programmeDayHeader(previous, programme->start(), now, french).value_or(QString())});
        previous = programme->start();
    }
    return rows;
}

ChannelProgrammeController::ChannelProgrammeController(QObject *parent)
    : QObject(parent), m_state(m_link.shortEpg(), [link = m_link](const Channel &c) { return link.isGuided(c); })
{
    m_state.setOnChanged([this] { emit changed(); });
    // Before any binding that reads the panel: the rows are current when it does.
    connect(this, &ChannelProgrammeController::changed, this, [this] { m_upcoming.setRows(upcoming()); });
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &ChannelProgrammeController::changed);
}

ChannelProgrammeController::~ChannelProgrammeController() = default;

void ChannelProgrammeController::setGuide(ProgrammeGuide *guide)
{
    if (guide == m_link.guide())
        return;
    m_link.setGuide(guide);
    emit inputsChanged();
    emit changed();
}

void ChannelProgrammeController::setChannel(const ChannelItem &channel)
{
    if (channel == m_channel)
        return;
    // Read before m_channel is overwritten: afterwards the first channel could not be told from a
    // later one.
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
    // Reached only by a value outside the enum; the switch has no default, so a new status can
    // draw a compiler warning.
    return Status::Unavailable;
}

QVariantMap ChannelProgrammeController::current() const
{
    return programmeForQml(m_state.split().current, m_state.fetchedAt());
}

std::vector<UpcomingRow> ChannelProgrammeController::upcoming() const
{
    // Progress and headers use fetchedAt, as current() does, so the whole panel shares one now.
    return upcomingRows(m_state.split().upcoming, m_state.fetchedAt(), screensInFrench());
}

} // namespace telvora

#pragma once
// What the controllers of the programme views (Telvora.Sources) share: the guide reached
// through a link that survives the guide going, the repeating tick, and a programme as the
// views read it.

#include "base/scheduler.h"
#include "sources/now_playing_state.h"
#include "sources/programme_guide.h"
#include "sources/programme_list_state.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace telvora {

// A programme for the views: {title, description ("" for none), times "HH:mm – HH:mm", start
// "HH:mm", progress 0..1 at now}; the empty map for none.
QVariantMap programmeForQml(const ProgrammePtr &programme, qint64 now);

// The guide's requests through a guide that may go or be replaced.
class GuideLink {
public:
    ProgrammeGuide *guide() const { return m_guide->data(); }
    void setGuide(ProgrammeGuide *guide) { *m_guide = guide; }
    bool isGuided(const Channel &channel) const;
    ChannelProgrammeState::Request shortEpg() const;
    NowPlayingState::Request currentProgramme() const;

private:
    std::shared_ptr<QPointer<ProgrammeGuide>> m_guide = std::make_shared<QPointer<ProgrammeGuide>>();
};

// A callback every `ms` milliseconds of the app scheduler until stopped or destroyed.
class RepeatingTick {
public:
    ~RepeatingTick() { stop(); }
    void start(int ms, std::function<void()> callback);
    void stop() { m_task.cancel(); }
    bool running() const { return m_task.isPending(); }

private:
    void scheduleNext();
    int m_ms = 0;
    std::function<void()> m_callback;
    ScheduledTask m_task;
};

} // namespace telvora

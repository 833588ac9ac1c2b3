#pragma once
// The controllers of the programme views (Telvora.Sources): each QML view makes one, gives it
// the guide and the channel, and calls start() once its first frame has been drawn. A view's
// controller goes with the view, so its late answers are dropped.

#include "base/scheduler.h"
#include "catalogue/channel_item.h"
#include "shell/ui/rows_model.h"
#include "sources/now_next_state.h"
#include "sources/now_playing_state.h"
#include "sources/programme_guide.h"
#include "sources/programme_list_state.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace telvora {

// A programme for the views: {title, description ("" for none), times "HH:mm – HH:mm", start
// "HH:mm", progress 0..1 at now}; the empty map for none.
QVariantMap programmeForQml(const ProgrammePtr &programme, qint64 now);
// An upcoming programme of the panel: the fields of programmeForQml and the day header put
// before it ("" on the same day as the row before, for the first row as now).
struct UpcomingRow {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QString times MEMBER times)
    Q_PROPERTY(QString start MEMBER start)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(QString header MEMBER header)

public:
    QString title;
    QString description;
    QString times;
    QString start;
    double progress = 0;
    QString header;
};
std::vector<UpcomingRow> upcomingRows(const std::vector<ProgrammePtr> &upcoming, qint64 now, bool french);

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

// The programme panel under a channel's preview or player.
class ChannelProgrammeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::ProgrammeGuide *guide READ guide WRITE setGuide NOTIFY inputsChanged)
    Q_PROPERTY(telvora::ChannelItem channel READ channel WRITE setChannel NOTIFY inputsChanged)
    // False for a channel without a guide: the panel shows nothing.
    Q_PROPERTY(bool guided READ guided NOTIFY changed)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QVariantMap current READ current NOTIFY changed)
    Q_PROPERTY(telvora::RowsModel *upcoming READ upcomingModel CONSTANT)
    // Microseconds since the epoch: the panel's now.
    Q_PROPERTY(double fetchedAt READ fetchedAt NOTIFY changed)
    Q_PROPERTY(int requestCounter READ requestCounter NOTIFY changed)

public:
    enum class Status { Loading, Ready, Unavailable };
    Q_ENUM(Status)

    explicit ChannelProgrammeController(QObject *parent = nullptr);
    ~ChannelProgrammeController() override;

    ProgrammeGuide *guide() const { return m_link.guide(); }
    void setGuide(ProgrammeGuide *guide);
    ChannelItem channel() const { return m_channel; }
    void setChannel(const ChannelItem &channel);

    bool guided() const { return m_state.guided(); }
    Status status() const;
    QVariantMap current() const;
    std::vector<UpcomingRow> upcoming() const;
    RowsModel *upcomingModel() { return &m_upcoming; }
    double fetchedAt() const { return double(m_state.fetchedAt()); }
    int requestCounter() const { return m_state.requestCounter(); }

    // The first frame is drawn: the first load, and the 30-second ticks.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    GuideLink m_link;
    ChannelItem m_channel;
    ChannelProgrammeState m_state;
    RepeatingTick m_tick;
    bool m_started = false;
    RowsOf<UpcomingRow> m_upcoming{"times", this};
};

// The one-line caption under a channel tile or row.
class NowPlayingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::ProgrammeGuide *guide READ guide WRITE setGuide NOTIFY inputsChanged)
    Q_PROPERTY(telvora::ChannelItem channel READ channel WRITE setChannel NOTIFY inputsChanged)
    // Smaller is asked of the panel first: tiles pass their index.
    Q_PROPERTY(int priority READ priority WRITE setPriority NOTIFY inputsChanged)
    // A programme is on: its title and progress are shown, else the fallback.
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(int requestCounter READ requestCounter NOTIFY changed)

public:
    explicit NowPlayingController(QObject *parent = nullptr);
    ~NowPlayingController() override;

    ProgrammeGuide *guide() const { return m_link.guide(); }
    void setGuide(ProgrammeGuide *guide);
    ChannelItem channel() const { return m_channel; }
    void setChannel(const ChannelItem &channel);
    int priority() const { return m_priority; }
    void setPriority(int priority);

    bool showing() const { return m_state && m_state->shown() != nullptr; }
    QString title() const;
    double progress() const;
    int requestCounter() const { return m_state ? m_state->requestCounter() : 0; }

    // The first frame is drawn: listen to the minute clock, and the first lookup.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    // Made by start(), with the priority then known (a tile's index does not change).
    NowPlayingState &state();

    GuideLink m_link;
    ChannelItem m_channel;
    int m_priority = 0;
    std::unique_ptr<NowPlayingState> m_state;
    bool m_listening = false;
    QMetaObject::Connection m_clock;
};

// The now-and-next block of the player's overlay.
class NowNextController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(telvora::ProgrammeGuide *guide READ guide WRITE setGuide NOTIFY inputsChanged)
    Q_PROPERTY(telvora::ChannelItem channel READ channel WRITE setChannel NOTIFY inputsChanged)
    // programmeForQml of the programme on now and of the next one; empty maps for none.
    Q_PROPERTY(QVariantMap current READ current NOTIFY changed)
    Q_PROPERTY(QVariantMap next READ next NOTIFY changed)
    Q_PROPERTY(int requestCounter READ requestCounter NOTIFY changed)

public:
    explicit NowNextController(QObject *parent = nullptr);
    ~NowNextController() override;

    ProgrammeGuide *guide() const { return m_link.guide(); }
    void setGuide(ProgrammeGuide *guide);
    ChannelItem channel() const { return m_channel; }
    void setChannel(const ChannelItem &channel);

    QVariantMap current() const;
    QVariantMap next() const;
    int requestCounter() const { return m_state.requestCounter(); }

    void classBegin() override {}
    // Both inputs are known: the cached list or a load, and the 30-second ticks.
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    bool m_complete = false;

    GuideLink m_link;
    ChannelItem m_channel;
    NowNextState m_state;
    RepeatingTick m_tick;
};

} // namespace telvora

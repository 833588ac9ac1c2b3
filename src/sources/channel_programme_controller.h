#pragma once
// Each QML view makes its controller, gives it the guide and the channel, and starts it once
// its first frame has been drawn; the controller goes with the view, so its late answers are
// dropped.

#include "catalogue/channel_item.h"
#include "shell/ui/rows_model.h"
#include "sources/programme_controller_parts.h"
#include "sources/programme_list_state.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace telvora {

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

} // namespace telvora

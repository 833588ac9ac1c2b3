#pragma once
// Each QML view makes its controller, gives it the guide and the channel, and starts it once
// its first frame has been drawn; the controller goes with the view, so its late answers are
// dropped.

#include "catalogue/channel_item.h"
#include "sources/now_next_state.h"
#include "sources/programme_controller_parts.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace telvora {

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

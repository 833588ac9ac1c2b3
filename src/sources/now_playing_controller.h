#pragma once
// Each QML view makes its controller, gives it the guide and the channel, and starts it once
// its first frame has been drawn; the controller goes with the view, so its late answers are
// dropped.

#include "catalogue/channel_item.h"
#include "sources/now_playing_state.h"
#include "sources/programme_controller_parts.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace telvora {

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

} // namespace telvora

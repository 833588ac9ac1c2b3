#pragma once
// What the programme views ask of the guide about a channel, as one object the screens hand
// down to them: the channels holder gives the one over the playlist service; tests give fakes.

#include "catalogue/programme.h"
#include "catalogue/records.h"
#include "sources/programme_source.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <vector>

namespace telvora {

class ProgrammeGuide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the channels holder")

public:
    using QObject::QObject;

    // Whether the channel has a guide at all (a channel of an Xtream playlist). None here.
    virtual bool isGuided(const Channel &channel) const;
    // The programme on now, or null; never fails but for a failed read of the stored guide.
    virtual QCoro::Task<ProgrammePtr> currentProgramme(ChannelPtr channel, int priority, StillWanted stillWanted);
    // The programmes running now or starting within a day, in start order. Errors propagate.
    virtual QCoro::Task<std::vector<ProgrammePtr>> shortEpg(ChannelPtr channel);
};

// The guide of the playlists: Xtream channels, answered by the programme source.
class SourceProgrammeGuide : public ProgrammeGuide {
    Q_OBJECT

public:
    // The source must outlive this object.
    explicit SourceProgrammeGuide(ProgrammeSource &source, QObject *parent = nullptr);

    bool isGuided(const Channel &channel) const override;
    QCoro::Task<ProgrammePtr> currentProgramme(ChannelPtr channel, int priority, StillWanted stillWanted) override;
    QCoro::Task<std::vector<ProgrammePtr>> shortEpg(ChannelPtr channel) override;

private:
    ProgrammeSource *m_source;
};

} // namespace telvora

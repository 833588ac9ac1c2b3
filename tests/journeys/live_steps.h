#pragma once
// What the live journeys check after choosing a channel: the picture's title names it and the
// stand-in panel sends that channel's stream, and no other (it tells which live streams it was
// asked for and which it still sends, tools/telvora-demo).

#include "journeys/app_driver.h"
#include "telvora-demo/demo_catalogue.h"

#include <QList>
#include <QString>

namespace telvora::journeys {

// The stand-in's catalogue as the journey's panel generates it.
telvora::demo::DemoCatalogue standInCatalogue();
// A channel as the lists show it: the panel's "UK: News 1" without its country tag.
QString shownChannel(const telvora::demo::DemoCatalogue &catalogue, int index);
// The catalogue index of the channel of `category` shown as `name`; -1 when none is.
int channelShownAs(const telvora::demo::DemoCatalogue &catalogue, int category, const QString &name);
// The shown names of the channels of `category`, in the panel's order.
QStringList channelsShownIn(const telvora::demo::DemoCatalogue &catalogue, int category);

struct LiveStreams {
    QList<int> requested; // stream ids in the order asked for
    QList<int> open;      // the ids still being sent
};
// What the stand-in says now; empty when it does not answer.
LiveStreams liveStreams();

// A control of the player's bar, ready for a click: the pointer moved over the picture first, as
// a user's does, so the controls are shown and their hiding starts again. A control still fading
// out is drawn but takes no click (the click would only show the controls again), so only an
// enabled one is returned; null after the wait.
QQuickItem *playerControl(AppDriver &driver, const QString &name);

// The channel name the live player shows: the full-screen header's while it is shown, else the
// label beside the picture on the page (the compact page, the channel page, the preview).
QString livePlayerTitle(AppDriver &driver);

// Waits until the player shows `name` of `category`, plays without loading or error, and the
// stand-in sends that channel's stream alone, the last one asked for. False (a failure named
// by `way`) otherwise.
bool playsChannel(AppDriver &driver, const telvora::demo::DemoCatalogue &catalogue, int category,
                  const QString &name, const QString &way, int timeoutMs = 30'000);
// After a zap whose target the app chooses (the next or previous channel): waits until the
// title is another than `before`, then checks that one as above; returns the new title (empty
// on failure).
QString zappedFrom(AppDriver &driver, const telvora::demo::DemoCatalogue &catalogue, int category,
                   const QString &before, const QString &way);

} // namespace telvora::journeys

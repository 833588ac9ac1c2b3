#pragma once
// A page whose own state builds the whole player view (the film and episode pages): the player
// takes the view from it at start and again whenever it says the view changed, so the reports
// of an item always reach the callbacks that were made with that item.

#include "player/player_view.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace telvora {

class PlayerViewSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's state")

public:
    using QObject::QObject;
    virtual PlayerView playerView() = 0;

Q_SIGNALS:
    void playerViewChanged();
};

} // namespace telvora

#pragma once
// Marks the Back button of a screen.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// Screens put it around their Back button: the rescue never lands there without a memory.
class BackButtonMarker : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BackButtonMarker(QQuickItem *parent = nullptr) : QQuickItem(parent) {}
    static bool inside(const QQuickItem *item);
};

} // namespace telvora

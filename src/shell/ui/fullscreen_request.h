#pragma once
// How a page asks its player for full screen once.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// A page's one-shot request that its player open in full screen.
class FullscreenRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per run")
    Q_PROPERTY(bool pending READ pending NOTIFY triggered)

public:
    using QObject::QObject;
    bool pending() const { return m_pending; }
    Q_INVOKABLE void trigger();
    // The pending value, then cleared without telling anyone.
    Q_INVOKABLE bool take();

Q_SIGNALS:
    void triggered();

private:
    bool m_pending = false;
};

} // namespace telvora

#pragma once
// Makes the object of a component as its own child item, the way a Loader does (the object's
// names resolve on the slot first, so a delegate reads the slot's properties by name), but as a
// plain item: a Loader is a focus scope, and the focus layer would keep the arrows and Tab of a
// row made inside one within that row.

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQmlContext;

namespace telvora {

class ComponentSlot : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlComponent *sourceComponent READ sourceComponent WRITE setSourceComponent NOTIFY
                   sourceComponentChanged)
    Q_PROPERTY(QQuickItem *made READ made NOTIFY madeChanged)

public:
    explicit ComponentSlot(QQuickItem *parent = nullptr);
    ~ComponentSlot() override;

    QQmlComponent *sourceComponent() const { return m_component; }
    void setSourceComponent(QQmlComponent *component);
    QQuickItem *made() const { return m_made; }

Q_SIGNALS:
    void sourceComponentChanged();
    void madeChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void make();
    void drop();
    void followMade();

    QPointer<QQmlComponent> m_component;
    QPointer<QQuickItem> m_made;
    QQmlContext *m_context = nullptr;
};

} // namespace telvora

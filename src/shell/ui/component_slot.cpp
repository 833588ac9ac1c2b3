#include "shell/ui/component_slot.h"

#include "shell/shell_log.h"

#include <QQmlContext>

namespace telvora {

ComponentSlot::ComponentSlot(QQuickItem *parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(false);
}

ComponentSlot::~ComponentSlot()
{
    delete m_made.data();
    delete m_context;
}

void ComponentSlot::setSourceComponent(QQmlComponent *component)
{
    if (component == m_component)
        return;
    m_component = component;
    emit sourceComponentChanged();
    if (isComponentComplete())
        make();
}

void ComponentSlot::componentComplete()
{
    QQuickItem::componentComplete();
    make();
}

void ComponentSlot::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_made && widthValid() && newGeometry.width() != oldGeometry.width())
        m_made->setWidth(newGeometry.width());
}

void ComponentSlot::make()
{
    drop();
    if (!m_component)
        return;
    QQmlContext *outer = m_component->creationContext() ? m_component->creationContext() : qmlContext(this);
    if (!outer)
        return;
    m_context = new QQmlContext(outer, this);
    m_context->setContextObject(this);
    QObject *object = m_component->beginCreate(m_context);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        if (object)
            m_component->completeCreate();
        delete object;
        qCWarning(lcShell) << "a slot's component made no item:" << m_component->errorString();
        delete m_context;
        m_context = nullptr;
        return;
    }
    item->setParent(this);
    item->setParentItem(this);
    if (widthValid())
        item->setWidth(width());
    m_component->completeCreate();
    m_made = item;
    connect(item, &QQuickItem::widthChanged, this, &ComponentSlot::followMade);
    connect(item, &QQuickItem::heightChanged, this, &ComponentSlot::followMade);
    connect(item, &QQuickItem::implicitWidthChanged, this, &ComponentSlot::followMade);
    followMade();
    emit madeChanged();
}

// The slot is as tall as what it made, and as wide unless its own width was given.
void ComponentSlot::followMade()
{
    if (!m_made)
        return;
    setImplicitSize(widthValid() ? m_made->width() : m_made->implicitWidth(), m_made->height());
}

// The old object goes later, not now: its own handler may be what changed the slot's row (a tap
// that opens a search result records it, and the results are made again).
void ComponentSlot::drop()
{
    if (QQuickItem *made = m_made.data()) {
        disconnect(made, nullptr, this, nullptr);
        m_made = nullptr;
        made->setVisible(false);
        made->setParentItem(nullptr);
        made->deleteLater();
        emit madeChanged();
    }
    if (m_context) {
        m_context->deleteLater();
        m_context = nullptr;
    }
}

} // namespace telvora

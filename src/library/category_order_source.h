#pragma once
// What the category order screen reads and saves of one kind's categories.

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// The categories of one kind as the order screen reads and saves them.
class CategoryOrderSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made for one kind's holder")
public:
    using QObject::QObject;
    // The displayed order (the holder state's ordered categories).
    virtual QStringList orderedCategories() const = 0;
    // The kind has a stored user order (a pinned prefix) now.
    virtual bool hasStoredOrder() const = 0;
    // The holder's save of a whole screen order.
    virtual void saveCategoryOrder(const QStringList &order) = 0;

Q_SIGNALS:
    // The displayed order may have changed.
    void changed();
};


} // namespace telvora

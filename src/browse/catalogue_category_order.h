/*
 * Adapts the film and series holders to CategoryOrderSource. The template reads the order from the
 * holder's state, forwards saves to it and relays its changed signal; two thin subclasses give QML
 * concrete types with a typed holder property, since moc does not support template classes.
 * Without a holder the order is empty and a save does nothing.
 */
#pragma once
// The film or series categories on the category order screen.

#include "browse/films_holder.h"
#include "browse/series_holder.h"
#include "library/category_order_source.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace telvora {

template <typename T>
class CatalogueCategoryOrderOf : public CategoryOrderSource {
public:
    QStringList orderedCategories() const override
    {
        return m_holder ? *m_holder->state().orderedCategories() : QStringList();
    }
    bool hasStoredOrder() const override { return m_holder && !m_holder->state().categoryOrder->isEmpty(); }
    void saveCategoryOrder(const QStringList &order) override
    {
        if (m_holder)
            m_holder->saveCategoryOrder(order);
    }
    CatalogueHolder<T> *catalogueHolder() const { return m_holder; }

protected:
    explicit CatalogueCategoryOrderOf(QObject *parent) : CategoryOrderSource(parent) {}
    void attach(CatalogueHolder<T> *holder)
    {
        // Setting the same holder again neither reconnects nor signals a new order; setHolder
        // still emits holderChanged.
        if (holder == m_holder)
            return;
        // The old holder may live on, and its later changes must not reach this source.
        QObject::disconnect(m_changes);
        m_holder = holder;
        if (holder)
            m_changes = QObject::connect(holder, &HolderBase::changed, this, &CategoryOrderSource::changed);
        emit changed();
    }

private:
    // Becomes null when the holder is destroyed, so the methods above fall back to an empty order
    // instead of following a dangling pointer.
    QPointer<CatalogueHolder<T>> m_holder;
    QMetaObject::Connection m_changes;
};

class FilmsCategoryOrder : public CatalogueCategoryOrderOf<Film> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::FilmsHolder *holder READ holder WRITE setHolder NOTIFY holderChanged)
public:
    explicit FilmsCategoryOrder(QObject *parent = nullptr) : CatalogueCategoryOrderOf<Film>(parent) {}
    // The base keeps the holder as CatalogueHolder<Film>; the cast restores the property's type
    // and gives null when no holder is set.
    FilmsHolder *holder() const { return qobject_cast<FilmsHolder *>(catalogueHolder()); }
    void setHolder(FilmsHolder *holder)
    {
        attach(holder);
        emit holderChanged();
    }
Q_SIGNALS:
    void holderChanged();
};

class SeriesCategoryOrder : public CatalogueCategoryOrderOf<Series> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::SeriesHolder *holder READ holder WRITE setHolder NOTIFY holderChanged)
public:
    explicit SeriesCategoryOrder(QObject *parent = nullptr) : CatalogueCategoryOrderOf<Series>(parent) {}
    SeriesHolder *holder() const { return qobject_cast<SeriesHolder *>(catalogueHolder()); }
    void setHolder(SeriesHolder *holder)
    {
        attach(holder);
        emit holderChanged();
    }
Q_SIGNALS:
    void holderChanged();
};

} // namespace telvora

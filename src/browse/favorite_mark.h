#pragma once
// One item's favourite mark in the films or series holder, followed so that only a change of
// that item's mark notifies: the star of a page is rebuilt for its own item alone.

#include "base/state_holder.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace telvora {

template <typename Holder, typename Item>
class FavoriteMark {
public:
    FavoriteMark() = default;
    FavoriteMark(const FavoriteMark &) = delete;
    FavoriteMark &operator=(const FavoriteMark &) = delete;
    ~FavoriteMark() { QObject::disconnect(m_connection); }

    // Either may be none; onFlip runs (in owner's thread) each time the mark changes.
    void follow(QObject *owner, Holder *holder, std::shared_ptr<const Item> item, std::function<void()> onFlip)
    {
        QObject::disconnect(m_connection);
        m_holder = holder;
        m_item = std::move(item);
        m_value = current();
        if (!holder)
            return;
        m_connection = QObject::connect(holder, &HolderBase::changed, owner, [this, onFlip = std::move(onFlip)] {
            const bool now = current();
            if (now == m_value)
                return;
            m_value = now;
            onFlip();
        });
    }
    bool value() const { return m_value; }

private:
    bool current() const { return m_holder && m_item && m_holder->state().isFavorite(*m_item); }

    QPointer<Holder> m_holder;
    std::shared_ptr<const Item> m_item;
    bool m_value = false;
    QMetaObject::Connection m_connection;
};

} // namespace telvora

#pragma once
// The state-holder pattern: a QObject that owns one immutable record, replaces it on every change
// and tells its listeners only when the new record differs from the old one.
//
//   struct CounterState {
//       int count = 0;
//       std::shared_ptr<const QStringList> names = std::make_shared<const QStringList>();
//       bool operator==(const CounterState &) const = default;
//   };
//   class CounterHolder : public StateHolder<CounterState> {
//       Q_OBJECT
//       Q_PROPERTY(int count READ count NOTIFY changed)
//   public:
//       int count() const { return state().count; }
//       Q_INVOKABLE void add() { publish(CounterState{state().count + 1, state().names}); }
//   };
//
// Records compare by value; their lists, maps and sets are shared_ptr<const ...>, so a copy is
// cheap and "the same list" is a pointer comparison.

#include <QObject>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace telvora {

// Helpers of the records' equality and copyWith: a shared collection equals another that is the
// same object or holds the same elements; a set replacement replaces the field.
template <typename X>
bool sameContents(const std::shared_ptr<const X> &a, const std::shared_ptr<const X> &b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return *a == *b;
}

template <typename X>
void replaceIfSet(X &field, const std::optional<X> &replacement)
{
    if (replacement)
        field = *replacement;
}

// The signal half of every holder (moc cannot see into templates).
class HolderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The record was replaced by a different one.
    void changed();
};

// Base: what the holder is to its users when that is more than a holder (an abstract class
// derived from HolderBase, constructed from the parent).
template <typename Record, typename Base = HolderBase>
class StateHolder : public Base {
    static_assert(std::is_base_of_v<HolderBase, Base>);

public:
    const Record &state() const { return m_state; }

protected:
    explicit StateHolder(Record initial, QObject *parent = nullptr)
        : Base(parent), m_state(std::move(initial))
    {
    }

    // Replaces the record; notifies and returns true only when it differs.
    bool publish(Record next)
    {
        if (next == m_state)
            return false;
        m_state = std::move(next);
        emit this->changed();
        return true;
    }

private:
    Record m_state;
};

} // namespace telvora

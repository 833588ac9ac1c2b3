#pragma once
// A text derived from a record on first use and kept. Records are shared between threads once
// built, so the first computation may race; the loser drops its copy and both see the winner.

#include <QString>

#include <atomic>

namespace telvora {

class LazyText {
public:
    LazyText() = default;
    LazyText(const LazyText &other) : m_value(copyOf(other)) {}
    LazyText &operator=(const LazyText &other)
    {
        if (this != &other)
            delete m_value.exchange(copyOf(other));
        return *this;
    }
    ~LazyText() { delete m_value.load(); }

    template <typename Compute>
    const QString &get(Compute &&compute) const
    {
        if (const QString *ready = m_value.load(std::memory_order_acquire))
            return *ready;
        auto *fresh = new QString(compute());
        const QString *expected = nullptr;
        if (m_value.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
            return *fresh;
        delete fresh;
        return *expected;
    }
    bool isComputed() const { return m_value.load(std::memory_order_acquire) != nullptr; }

private:
    static const QString *copyOf(const LazyText &other)
    {
        const QString *v = other.m_value.load(std::memory_order_acquire);
        return v ? new QString(*v) : nullptr;
    }
    mutable std::atomic<const QString *> m_value{nullptr};
};

} // namespace telvora

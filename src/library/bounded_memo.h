#pragma once
// A memo of a one-argument function for per-name results over catalogues of any size: it starts
// over (empties itself) before an insert once it holds more than kMaxEntries results.
// Not locked; one thread uses each memo.

#include <QHash>

#include <functional>
#include <utility>

namespace telvora {

template <typename Arg, typename Result>
class BoundedMemo {
public:
    static constexpr qsizetype kMaxEntries = 4095;

    explicit BoundedMemo(std::function<Result(const Arg &)> compute) : m_compute(std::move(compute)) {}

    Result operator()(const Arg &arg)
    {
        auto it = m_results.constFind(arg);
        if (it != m_results.constEnd())
            return *it;
        Result result = m_compute(arg);
        if (m_results.size() > kMaxEntries)
            m_results.clear();
        m_results.insert(arg, result);
        return result;
    }

    qsizetype size() const { return m_results.size(); }

private:
    std::function<Result(const Arg &)> m_compute;
    QHash<Arg, Result> m_results;
};

} // namespace telvora

#pragma once
// The view of one catalogue list: its categories, the rows of a category with the user's most
// used rows first, and the rows of the user's recent and favourite keys. Two forms give the same
// answers: an in-memory index for lists held in memory (ChannelIndex, FilmIndex, SeriesIndex)
// and a database view for paged lists (DbCatalogueView), which answers with SQL and with further
// paged lists, never loading a whole catalogue.
//
// Answers are remembered per argument object: callers pass a new usage map, key list or key set
// object after every change and the same object otherwise, and get the same answer objects
// back. The memos hold the argument objects, so a freed object is never mistaken for a new one.
// UI thread only.

#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/usage_entry.h"

#include <QHash>
#include <QSet>

#include <typeindex>
#include <unordered_map>

namespace telvora {

using KeyListPtr = std::shared_ptr<const QStringList>;
using KeySetPtr = std::shared_ptr<const QSet<QString>>;

template <typename T>
class CatalogueView {
public:
    virtual ~CatalogueView() = default;

    // Category names with rows, sorted by UTF-16 code units.
    virtual const QStringList &categories() = 0;
    // The rows of a named category; 0 for a name without rows and for the empty name.
    virtual qsizetype categoryRowCount(const QString &name) = 0;
    // The rows of a category (none: all rows; the empty name: rows without a category), the
    // used ones first by decayed score, then the rest in the kind's order.
    virtual CatalogueListPtr<T> rankedCategory(const std::optional<QString> &category, const UsageMapPtr &itemUsage) = 0;
    // The rows of the keys in the keys' order; keys without a row are skipped.
    virtual CatalogueListPtr<T> rowsByKeys(const KeyListPtr &keys) = 0;
    // Every row whose key is in the set: in list order for channels; ranked by usage, then in
    // the kind's order for films and series (the usage map is not read for channels).
    virtual CatalogueListPtr<T> rowsInKeySet(const KeySetPtr &keys, const UsageMapPtr &itemUsage = nullptr) = 0;

    // State that later layers keep per view (their own memos): one object per type X, made on
    // first use and kept as long as the view.
    template <typename X>
    X &attached()
    {
        std::shared_ptr<void> &slot = m_attached[std::type_index(typeid(X))];
        if (!slot)
            slot = std::make_shared<X>();
        return *static_cast<X *>(slot.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_attached;
};

template <typename T>
using CatalogueViewPtr = std::shared_ptr<CatalogueView<T>>;

// Ranked lists per category, kept while the same usage map object is passed.
template <typename T>
class RankedMemo {
public:
    template <typename Build>
    CatalogueListPtr<T> get(const std::optional<QString> &category, const UsageMapPtr &itemUsage, Build &&build)
    {
        if (!m_usage || *m_usage != itemUsage) {
            m_usage = itemUsage;
            m_lists.clear();
        }
        auto found = m_lists.find(category);
        if (found != m_lists.end())
            return found->second;
        CatalogueListPtr<T> answer = build();
        m_lists.emplace(category, answer);
        return answer;
    }

private:
    std::map<std::optional<QString>, CatalogueListPtr<T>> m_lists;
    std::optional<UsageMapPtr> m_usage;
};

// The view of a list; it keeps the list alive while held. The same list gives the same view.
template <typename T>
CatalogueViewPtr<T> viewOf(const CatalogueListPtr<T> &list)
{
    return CatalogueViewPtr<T>(list, &list->view());
}
inline CatalogueViewPtr<Channel> channelViewOf(const CatalogueListPtr<Channel> &list) { return viewOf(list); }
inline CatalogueViewPtr<Film> filmViewOf(const CatalogueListPtr<Film> &list) { return viewOf(list); }
inline CatalogueViewPtr<Series> seriesViewOf(const CatalogueListPtr<Series> &list) { return viewOf(list); }

// Ranks by decayed usage: rows whose key has a score above 0 first (highest first, equal scores
// in their order in `rows`), then every other row in its order. The same list when nothing is
// used.
template <typename T>
CatalogueListPtr<T> rankByDecayedUsage(const CatalogueListPtr<T> &rows, const UsageMapPtr &itemUsage, qint64 nowMicros);

// The in-memory index of a list held in memory (a memory list or a prefixed list). Building it
// walks the list once.
template <typename T>
class MemoryCatalogueIndex final : public CatalogueView<T> {
public:
    explicit MemoryCatalogueIndex(const CatalogueList<T> &list);

    const QStringList &categories() override { return m_categories; }
    qsizetype categoryRowCount(const QString &name) override;
    CatalogueListPtr<T> rankedCategory(const std::optional<QString> &category, const UsageMapPtr &itemUsage) override;
    CatalogueListPtr<T> rowsByKeys(const KeyListPtr &keys) override;
    CatalogueListPtr<T> rowsInKeySet(const KeySetPtr &keys, const UsageMapPtr &itemUsage = nullptr) override;

    const std::vector<RecordPtr<T>> &rows() const { return m_rows; }
    const std::vector<RecordPtr<T>> &uncategorised() const { return m_uncategorised; }

private:
    CatalogueListPtr<T> sortedOf(const std::optional<QString> &category);

    const CatalogueTableSpec<T> &m_spec;
    std::vector<RecordPtr<T>> m_rows;
    std::vector<RecordPtr<T>> m_uncategorised;
    QHash<QString, std::vector<RecordPtr<T>>> m_byCategory;
    QStringList m_categories;
    CatalogueListPtr<T> m_sortedAll;
    CatalogueListPtr<T> m_sortedUncategorised;
    QHash<QString, CatalogueListPtr<T>> m_sortedByCategory;
    RankedMemo<T> m_ranked;
    std::optional<QHash<QString, RecordPtr<T>>> m_keyMap;
    std::optional<std::pair<KeyListPtr, CatalogueListPtr<T>>> m_keysInOrderMemo;
    std::optional<std::tuple<KeySetPtr, UsageMapPtr, CatalogueListPtr<T>>> m_keySetMemo;
};

using ChannelIndex = MemoryCatalogueIndex<Channel>;
using FilmIndex = MemoryCatalogueIndex<Film>;
using SeriesIndex = MemoryCatalogueIndex<Series>;

// The database view of one paged list.
template <typename T>
class DbCatalogueView final : public CatalogueView<T> {
public:
    explicit DbCatalogueView(const DbList<T> &base) : m_base(base) {}

    const QStringList &categories() override;
    qsizetype categoryRowCount(const QString &name) override;
    CatalogueListPtr<T> rankedCategory(const std::optional<QString> &category, const UsageMapPtr &itemUsage) override;
    CatalogueListPtr<T> rowsByKeys(const KeyListPtr &keys) override;
    CatalogueListPtr<T> rowsInKeySet(const KeySetPtr &keys, const UsageMapPtr &itemUsage = nullptr) override;

    // The filter's rows whose key is one of `keys` (every row of a key, also several), read
    // kKeysPerStatement keys per statement, ordered by pos within each statement. With
    // `extraWhere` only the rows that also meet it; `outPositions` receives each row's pos.
    std::vector<RecordPtr<T>> rowsForKeys(const QStringList &keys, const std::optional<SqlCondition> &extraWhere = std::nullopt,
                                          std::vector<qint64> *outPositions = nullptr) const;
    // The rows of a category with the used rows (decayed score above 0) in memory in front of a
    // paged list of the others in the kind's order; the paged list alone when none is used.
    CatalogueListPtr<T> buildRankedCategory(const std::optional<QString> &category, const UsageMapPtr &itemUsage);
    // none: the base list's length; the empty name: rows without a category (null or empty).
    qint64 countInCategory(const std::optional<QString> &category);

    const CategoryCounts &counts();

private:
    const DbList<T> &m_base;
    std::optional<CategoryCounts> m_counts;
    QHash<QString, qint64> m_nonEmptyCounts;
    QStringList m_categories;
    RankedMemo<T> m_ranked;
    std::optional<std::tuple<KeySetPtr, UsageMapPtr, CatalogueListPtr<T>>> m_keySetMemo;
    std::optional<std::pair<KeyListPtr, CatalogueListPtr<T>>> m_keysInOrderMemo;
};

inline constexpr int kKeysPerStatement = 400;

using DbChannelView = DbCatalogueView<Channel>;
using DbFilmView = DbCatalogueView<Film>;
using DbSeriesView = DbCatalogueView<Series>;

} // namespace telvora

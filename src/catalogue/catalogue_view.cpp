/*
 * Builds the answers of both view forms and the lists they rest on. A list makes its view on the
 * first call of view(); the in-memory form groups the list's rows by category up front, while the
 * database form turns each question into SQL and keeps the counts per category. Both put used rows
 * first by decayed score and fall back to the kind's order, and both compare the pointer of the
 * key list, key set or usage map with the remembered one before they work anything out again.
 */
#include "catalogue/catalogue_view.h"

#include "base/clock.h"
#include "catalogue/catalogue_log.h"

#include <numeric>

namespace telvora {

namespace {

template <typename T>
CatalogueListPtr<T> listOf(std::vector<RecordPtr<T>> rows)
{
    return MemoryList<T>::create(std::move(rows));
}

// A null map and a key without an entry both give 0, which the ranking code treats as not used.
double scoreOf(const UsageMapPtr &usage, const QString &key, qint64 now)
{
    if (!usage)
        return 0;
    auto found = usage->find(key);
    return found == usage->end() ? 0 : found->second.decayedScore(now);
}

// Rows ordered by decayed score (highest first), then the kind's order, then pos: the order of
// a ranked head and of favourites, the same whichever statement read a row.
template <typename T>
std::vector<RecordPtr<T>> sortedByScore(const CatalogueTableSpec<T> &spec, const std::vector<RecordPtr<T>> &rows,
                                        const std::vector<qint64> &positions, const UsageMapPtr &usage, bool byScore)
{
    // The clock is read once and the scores are worked out before sorting: scores that decayed
    // between two comparisons would give std::sort an inconsistent order.
    const qint64 now = appClock().nowMicros();
    std::vector<double> scores(rows.size(), 0.0);
    if (byScore) {
        for (size_t i = 0; i < rows.size(); ++i)
            scores[i] = scoreOf(usage, spec.keyOf(*rows[i]), now);
    }
    // Indexes are sorted instead of rows, because scores and positions are parallel arrays that
    // must still match their row while the sort runs.
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (byScore) {
            if (scores[a] != scores[b])
                return scores[a] > scores[b];
            const int c = spec.compare(*rows[a], *rows[b]);
            if (c != 0)
                return c < 0;
        }
        // std::sort is not stable, so pos settles rows that tie on score and kind order. Without
        // byScore it is the only criterion.
        return positions[a] < positions[b];
    });
    std::vector<RecordPtr<T>> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order)
        sorted.push_back(rows[i]);
    return sorted;
}

} // namespace

// ---- lists ----

template <typename T>
CatalogueList<T>::CatalogueList() = default;

// Defined where CatalogueView is a complete type, which deleting a view through a unique_ptr
// needs.
template <typename T>
CatalogueList<T>::~CatalogueList() = default;

template <typename T>
MemoryList<T>::MemoryList(std::vector<RecordPtr<T>> rows) : m_rows(std::move(rows))
{
}

// Turns every exception of at(), an index out of range as well as a failed read, into a null row
// and a debug line, so callers must check for null.
template <typename T>
RecordPtr<T> CatalogueList<T>::tryAt(qsizetype index) const noexcept
{
    try {
        return at(index);
    } catch (...) {
        qCDebug(lcCatalogue, "catalogue row %lld could not be read", qlonglong(index));
        return nullptr;
    }
}

// The view is built on first use and kept in the list, so each later call returns the same object
// with its memos. The reference is valid only as long as the list; viewOf ties the two lifetimes
// together.
template <typename T>
CatalogueView<T> &CatalogueList<T>::view() const
{
    if (!m_view)
        m_view = makeView();
    return *m_view;
}

// This form reads every row of the list into memory through allRowsOf.
template <typename T>
std::unique_ptr<CatalogueView<T>> CatalogueList<T>::makeView() const
{
    return std::make_unique<MemoryCatalogueIndex<T>>(*this);
}

template <typename T>
RecordPtr<T> MemoryList<T>::at(qsizetype index) const
{
    // The check comes before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= length())
        throw CatalogueIndexError(index, length());
    return m_rows[size_t(index)];
}

// Scans from the front, so the first row wins when several share a key; -1 when none has it.
template <typename T>
qsizetype MemoryList<T>::indexOfKey(const QString &key) const
{
    const auto &spec = tableSpecOf<T>();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (spec.keyOf(*m_rows[i]) == key)
            return qsizetype(i);
    }
    return -1;
}

template <typename T>
CatalogueListPtr<T> emptyCatalogueList()
{
    // One shared empty list per record type, so repeated calls return the same object and, through
    // it, the same view.
    static const CatalogueListPtr<T> empty = MemoryList<T>::create();
    return empty;
}

// A memory list hands over a copy of its row pointers in one go. Any other form is read row by row
// through at(), whose exceptions reach the caller.
template <typename T>
std::vector<RecordPtr<T>> allRowsOf(const CatalogueList<T> &list)
{
    if (list.form() == CatalogueList<T>::Form::memory)
        return static_cast<const MemoryList<T> &>(list).rows();
    std::vector<RecordPtr<T>> rows;
    rows.reserve(size_t(list.length()));
    for (qsizetype i = 0; i < list.length(); ++i)
        rows.push_back(list.at(i));
    return rows;
}

// Collects the rows with a score above 0, sorts them and appends the others. With rows A, B, C, D
// and scores 0, 2, 0, 5 the answer is D, B, A, C.
template <typename T>
CatalogueListPtr<T> rankByDecayedUsage(const CatalogueListPtr<T> &rows, const UsageMapPtr &itemUsage, qint64 nowMicros)
{
    if (!itemUsage || itemUsage->empty())
        return rows;
    const auto &spec = tableSpecOf<T>();
    const std::vector<RecordPtr<T>> all = allRowsOf(*rows);
    std::vector<std::pair<size_t, double>> candidates;
    for (size_t j = 0; j < all.size(); ++j) {
        const double d = scoreOf(itemUsage, spec.keyOf(*all[j]), nowMicros);
        if (d > 0)
            candidates.emplace_back(j, d);
    }
    if (candidates.empty())
        return rows;
    // The stable sort keeps rows of equal score in the order they had in the input.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    // Marks rows by index and not by key, so each row lands in the answer exactly once even when
    // two rows share a key.
    std::vector<bool> used(all.size(), false);
    std::vector<RecordPtr<T>> ranked;
    ranked.reserve(all.size());
    for (const auto &[j, d] : candidates) {
        ranked.push_back(all[j]);
        used[j] = true;
    }
    for (size_t j = 0; j < all.size(); ++j) {
        if (!used[j])
            ranked.push_back(all[j]);
    }
    return listOf(std::move(ranked));
}

// ---- in-memory index ----

template <typename T>
MemoryCatalogueIndex<T>::MemoryCatalogueIndex(const CatalogueList<T> &list)
    : m_spec(tableSpecOf<T>()), m_rows(allRowsOf(list))
{
    for (const RecordPtr<T> &row : m_rows) {
        const std::optional<QString> &category = row->category();
        // Rows with a null or an empty category are kept apart and never enter m_byCategory, which
        // is why the empty name has no count and is missing from the category names.
        if (!category || category->isEmpty()) {
            m_uncategorised.push_back(row);
            continue;
        }
        auto found = m_byCategory.find(*category);
        // The name is appended only when its group is created, so m_categories holds each name
        // once.
        if (found == m_byCategory.end()) {
            m_categories.append(*category);
            found = m_byCategory.insert(*category, {});
        }
        found->push_back(row);
    }
    std::sort(m_categories.begin(), m_categories.end());
}

template <typename T>
qsizetype MemoryCatalogueIndex<T>::categoryRowCount(const QString &name)
{
    auto found = m_byCategory.constFind(name);
    return found == m_byCategory.constEnd() ? 0 : qsizetype(found->size());
}

// Gives the rows of a category in the kind's order, without usage. These lists don't depend on the
// usage map, so they are kept for the life of the index and a new map only costs the ranking on
// top of them.
template <typename T>
CatalogueListPtr<T> MemoryCatalogueIndex<T>::sortedOf(const std::optional<QString> &category)
{
    const CatalogueTableSpec<T> &spec = m_spec;
    auto sorted = [&spec](std::vector<RecordPtr<T>> rows) {
        // Takes its rows by value and sorts the copy: m_rows and the category groups must stay in
        // list order. Rows that compare equal keep that order too.
        std::stable_sort(rows.begin(), rows.end(), [&spec](const auto &a, const auto &b) { return spec.less(*a, *b); });
        return listOf(std::move(rows));
    };
    if (!category) {
        if (!m_sortedAll)
            m_sortedAll = sorted(m_rows);
        return m_sortedAll;
    }
    if (category->isEmpty()) {
        if (!m_sortedUncategorised)
            m_sortedUncategorised = sorted(m_uncategorised);
        return m_sortedUncategorised;
    }
    auto known = m_sortedByCategory.constFind(*category);
    if (known != m_sortedByCategory.constEnd())
        return *known;
    // An unknown name gets the shared empty list and leaves no entry in the cache.
    auto rows = m_byCategory.constFind(*category);
    if (rows == m_byCategory.constEnd())
        return emptyCatalogueList<T>();
    return *m_sortedByCategory.insert(*category, sorted(*rows));
}

template <typename T>
CatalogueListPtr<T> MemoryCatalogueIndex<T>::rankedCategory(const std::optional<QString> &category,
                                                            const UsageMapPtr &itemUsage)
{
    // The clock is read only when a list is built, so a ranking stays as it is until another usage
    // map object arrives, however much the scores decay meanwhile.
    return m_ranked.get(category, itemUsage,
                        [&] { return rankByDecayedUsage(sortedOf(category), itemUsage, appClock().nowMicros()); });
}

template <typename T>
CatalogueListPtr<T> MemoryCatalogueIndex<T>::rowsByKeys(const KeyListPtr &keys)
{
    if (m_keysInOrderMemo && m_keysInOrderMemo->first == keys)
        return m_keysInOrderMemo->second;
    std::vector<RecordPtr<T>> rows;
    if (keys && !keys->isEmpty()) {
        // The key map is built on the first non-empty request and reused for later key lists.
        // Inserting replaces, so the last row wins when several share a key, unlike in indexOfKey.
        if (!m_keyMap) {
            m_keyMap.emplace();
            for (const RecordPtr<T> &row : m_rows)
                m_keyMap->insert(m_spec.keyOf(*row), row);
        }
        // Walking the keys gives the answer their order; a key listed twice gives its row twice.
        for (const QString &key : *keys) {
            auto found = m_keyMap->constFind(key);
            if (found != m_keyMap->constEnd())
                rows.push_back(*found);
        }
    }
    CatalogueListPtr<T> answer = listOf(std::move(rows));
    m_keysInOrderMemo.emplace(keys, answer);
    return answer;
}

template <typename T>
CatalogueListPtr<T> MemoryCatalogueIndex<T>::rowsInKeySet(const KeySetPtr &keys, const UsageMapPtr &itemUsage)
{
    const bool byUsage = m_spec.favouritesByUsage;
    // The usage map counts in this comparison only when the kind ranks favourites by usage.
    // Otherwise a new map with the same key set still finds the remembered answer.
    if (m_keySetMemo && std::get<0>(*m_keySetMemo) == keys && (!byUsage || std::get<1>(*m_keySetMemo) == itemUsage))
        return std::get<2>(*m_keySetMemo);
    std::vector<RecordPtr<T>> rows;
    if (keys && !keys->isEmpty()) {
        // Filtering the ranked list of all rows keeps its order, so no further sort is needed, and
        // that list comes from the memo shared with rankedCategory.
        const std::vector<RecordPtr<T>> source = byUsage ? allRowsOf(*rankedCategory(std::nullopt, itemUsage)) : m_rows;
        for (const RecordPtr<T> &row : source) {
            if (keys->contains(m_spec.keyOf(*row)))
                rows.push_back(row);
        }
    }
    CatalogueListPtr<T> answer = listOf(std::move(rows));
    m_keySetMemo.emplace(keys, itemUsage, answer);
    return answer;
}

// ---- database view ----

template <typename T>
const CategoryCounts &DbCatalogueView<T>::counts()
{
    // Runs the count query once and derives the sorted names and the lookup table from it.
    // m_counts is set last, so if the query throws, the next call tries again.
    if (!m_counts) {
        CategoryCounts counts = categoryCountsOf(m_base.filter(), m_base.spec().kind);
        QStringList names;
        for (const auto &[category, n] : counts) {
            if (category && !category->isEmpty()) {
                m_nonEmptyCounts.insert(*category, n);
                names.append(*category);
            }
        }
        std::sort(names.begin(), names.end());
        m_categories = names;
        m_counts = std::move(counts);
    }
    return *m_counts;
}

template <typename T>
const QStringList &DbCatalogueView<T>::categories()
{
    // Called for its side effect: it fills m_categories.
    counts();
    return m_categories;
}

template <typename T>
qsizetype DbCatalogueView<T>::categoryRowCount(const QString &name)
{
    counts();
    return name.isEmpty() ? 0 : qsizetype(m_nonEmptyCounts.value(name, 0));
}

template <typename T>
qint64 DbCatalogueView<T>::countInCategory(const std::optional<QString> &category)
{
    if (!category)
        return m_base.length();
    const CategoryCounts &all = counts();
    auto countOf = [&all](const std::optional<QString> &c) {
        auto found = all.find(c);
        return found == all.end() ? qint64(0) : found->second;
    };
    // Null and empty categories are separate entries in the counts but one group to callers: 3
    // rows with null and 2 with an empty text give 5.
    if (category->isEmpty())
        return countOf(std::nullopt) + countOf(QString());
    return countOf(category);
}

// Looks rows up by key in chunks and appends them to one result. outPositions is appended to in
// step with the rows, so entry i belongs to row i, and it should be empty on entry. A key repeated
// in a later chunk would return its rows again. SQLite rejects a statement whose INDEXED BY index
// does not exist, so the index must keep the name built here.
template <typename T>
std::vector<RecordPtr<T>> DbCatalogueView<T>::rowsForKeys(const QStringList &keys, const std::optional<SqlCondition> &extraWhere,
                                                          std::vector<qint64> *outPositions) const
{
    const CatalogueTableSpec<T> &spec = m_base.spec();
    const SqlCondition where = m_base.filter().whereClause();
    // Without statistics the planner prefers walking the whole generation in pos order to
    // looking the keys up; the key's index is named after the table and the key column.
    QString head = QStringLiteral("SELECT ") + spec.columns + QStringLiteral(", pos AS _pos FROM ") + spec.table() +
                   QStringLiteral(" INDEXED BY ") + spec.table() + QStringLiteral("_by_") + spec.keyColumn +
                   QStringLiteral(" WHERE ") + where.sql;
    std::vector<DbValue> headArgs = where.args;
    if (extraWhere) {
        // The brackets matter because the condition may contain OR: without them "category IS NULL
        // OR category = ''" would let rows in that fail the filter. Its arguments follow the
        // filter's, in the order of the placeholders.
        head += QStringLiteral(" AND (") + extraWhere->sql + QStringLiteral(")");
        headArgs.insert(headArgs.end(), extraWhere->args.begin(), extraWhere->args.end());
    }
    head += QStringLiteral(" AND ") + spec.keyColumn + QStringLiteral(" IN (");
    DbConnection &db = catalogueUiConnection();
    std::vector<RecordPtr<T>> rows;
    // 1000 keys make three statements of 400, 400 and 200 keys; the first two share one cached
    // statement. No keys means no statement at all.
    for (qsizetype from = 0; from < keys.size(); from += kKeysPerStatement) {
        const qsizetype n = std::min<qsizetype>(kKeysPerStatement, keys.size() - from);
        std::vector<DbValue> args = headArgs;
        for (qsizetype i = from; i < from + n; ++i)
            args.emplace_back(keys[i]);
        const QString sql = head + sqlPlaceholders(n) + QStringLiteral(") ORDER BY pos");
        // Full chunks repeat; shorter ones rarely do and would only crowd the statement cache.
        const std::vector<DbRow> result =
            n == kKeysPerStatement ? db.cachedStatement(sql)->query(args) : db.query(sql, args);
        for (const DbRow &row : result) {
            rows.push_back(spec.fromRow(row));
            if (outPositions)
                outPositions->push_back(row.integer(QStringLiteral("_pos")));
        }
    }
    return rows;
}

// Reads the used rows into memory as the head and describes all others by a paged list that
// excludes them. The same category condition goes into both parts, so together they cover the
// category without overlap.
template <typename T>
CatalogueListPtr<T> DbCatalogueView<T>::buildRankedCategory(const std::optional<QString> &category,
                                                            const UsageMapPtr &itemUsage)
{
    const CatalogueTableSpec<T> &spec = m_base.spec();
    std::optional<SqlCondition> categoryCondition;
    if (category && category->isEmpty())
        categoryCondition = SqlCondition{QStringLiteral("category IS NULL OR category = ''"), {}};
    else if (category)
        categoryCondition = SqlCondition{QStringLiteral("category = ?"), {*category}};

    const qint64 now = appClock().nowMicros();
    QStringList usedKeys;
    if (itemUsage) {
        // The keys come from the whole usage map, also those of other categories or without a row
        // here; the query in rowsForKeys drops them.
        for (const auto &[key, entry] : *itemUsage) {
            if (entry.decayedScore(now) > 0)
                usedKeys.append(key);
        }
    }
    std::vector<RecordPtr<T>> head;
    std::vector<qint64> positions;
    if (!usedKeys.isEmpty()) {
        head = rowsForKeys(usedKeys, categoryCondition, &positions);
        // Only the head is reordered. The positions keep the order they were read in, which is
        // enough because from here on they serve only as a set to exclude.
        head = sortedByScore(spec, head, positions, itemUsage, true);
    }

    QStringList conditions;
    // Arguments are bound by place, so they must be added in the order of the placeholders: the
    // filter, then the category, then the excluded positions.
    std::vector<DbValue> args = m_base.filter().whereClause().args;
    if (categoryCondition) {
        conditions.append(QStringLiteral("(") + categoryCondition->sql + QStringLiteral(")"));
        args.insert(args.end(), categoryCondition->args.begin(), categoryCondition->args.end());
    }
    if (!positions.empty()) {
        conditions.append(QStringLiteral("(pos NOT IN (") + sqlPlaceholders(qsizetype(positions.size())) + QStringLiteral("))"));
        for (qint64 pos : positions)
            args.emplace_back(pos);
    }
    // With a named category and two used rows the text becomes the filter followed by AND
    // ((category = ?) AND (pos NOT IN (two placeholders))).
    QString where = m_base.filter().whereClause().sql;
    if (!conditions.isEmpty())
        where += QStringLiteral(" AND (") + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(")");
    // Derived without another count query: 120 rows in the category and 5 in the head leave 115.
    // This holds because the head was read with the same filter and category condition.
    const qint64 restLength = countInCategory(category) - qint64(head.size());
    DbListPtr<T> rest = DbList<T>::create(spec, m_base.filter(), where, std::move(args), spec.orderBy, restLength);
    // Also taken when there are used keys but none has a row in this category.
    if (head.empty())
        return rest;
    return std::make_shared<const PrefixedDbList<T>>(std::move(head), std::move(rest));
}

template <typename T>
CatalogueListPtr<T> DbCatalogueView<T>::rankedCategory(const std::optional<QString> &category, const UsageMapPtr &itemUsage)
{
    return m_ranked.get(category, itemUsage, [&] { return buildRankedCategory(category, itemUsage); });
}

template <typename T>
CatalogueListPtr<T> DbCatalogueView<T>::rowsByKeys(const KeyListPtr &keys)
{
    if (m_keysInOrderMemo && m_keysInOrderMemo->first == keys)
        return m_keysInOrderMemo->second;
    std::vector<RecordPtr<T>> rows;
    if (keys && !keys->isEmpty()) {
        // The statements return rows by pos, so the rows are hashed by key and then picked in the
        // order of the caller's list. For a key with several rows the one with the highest pos
        // stays.
        QHash<QString, RecordPtr<T>> byKey;
        for (const RecordPtr<T> &row : rowsForKeys(*keys))
            byKey.insert(m_base.spec().keyOf(*row), row);
        for (const QString &key : *keys) {
            auto found = byKey.constFind(key);
            if (found != byKey.constEnd())
                rows.push_back(*found);
        }
    }
    CatalogueListPtr<T> answer = listOf(std::move(rows));
    m_keysInOrderMemo.emplace(keys, answer);
    return answer;
}

template <typename T>
CatalogueListPtr<T> DbCatalogueView<T>::rowsInKeySet(const KeySetPtr &keys, const UsageMapPtr &itemUsage)
{
    const CatalogueTableSpec<T> &spec = m_base.spec();
    const bool byUsage = spec.favouritesByUsage;
    if (m_keySetMemo && std::get<0>(*m_keySetMemo) == keys && (!byUsage || std::get<1>(*m_keySetMemo) == itemUsage))
        return std::get<2>(*m_keySetMemo);
    std::vector<RecordPtr<T>> rows;
    if (keys && !keys->isEmpty()) {
        std::vector<qint64> positions;
        const QStringList list(keys->begin(), keys->end());
        // The set's own order is arbitrary, so the positions are collected as well: they are the
        // sort order for kinds not ranked by usage and the tie-break for the others.
        rows = rowsForKeys(list, std::nullopt, &positions);
        // Sorted as a whole: beyond one statement's keys the chunks would follow the set's order.
        rows = sortedByScore(spec, rows, positions, itemUsage, byUsage);
    }
    CatalogueListPtr<T> answer = listOf(std::move(rows));
    m_keySetMemo.emplace(keys, itemUsage, answer);
    return answer;
}

// The template bodies are only in this source file, so other files link against these
// instantiations. A new record type needs its own line below.
#define TELVORA_CATALOGUE_VIEW_TYPES(T)                                                                    \
    template class CatalogueList<T>;                                                                       \
    template class MemoryList<T>;                                                                          \
    template class MemoryCatalogueIndex<T>;                                                                \
    template class DbCatalogueView<T>;                                                                     \
    template CatalogueListPtr<T> emptyCatalogueList<T>();                                                  \
    template std::vector<RecordPtr<T>> allRowsOf<T>(const CatalogueList<T> &);                            \
    template CatalogueListPtr<T> rankByDecayedUsage<T>(const CatalogueListPtr<T> &, const UsageMapPtr &, qint64);

TELVORA_CATALOGUE_VIEW_TYPES(Channel)
TELVORA_CATALOGUE_VIEW_TYPES(Film)
TELVORA_CATALOGUE_VIEW_TYPES(Series)

#undef TELVORA_CATALOGUE_VIEW_TYPES

} // namespace telvora

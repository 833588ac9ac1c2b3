/*
 * Serves the rows of an ordered SQL query by index, holding them as pages of decoded records. A
 * read by index takes the page from the list's own cache or loads it, if possible from the sort
 * keys of a neighbouring page, then reports it to a usage order shared by all lists, which may
 * make any of them drop a page. A search by key tries remembered positions, then loaded pages,
 * then counts the rows that sort before the match. Both rest on the sort keys, which end in pos,
 * being different for each row: a keyset read would skip rows whose keys equal the anchor's.
 * Nothing here takes a lock, so the lists and the shared order must be used from one thread.
 */
#include "catalogue/db_list.h"

#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_view.h"

#include <list>

namespace telvora {

namespace {

// The process-wide page cache: (list, page) pairs, least recently touched first.
class PageLru {
public:
    using Entry = std::pair<PagedRows *, int>;

    // Moves the pair to the most recent end, adding it if new, then drops pages from the other end
    // until the limit holds. The pair just touched is last, so it is not among those dropped.
    void touch(PagedRows *list, int page)
    {
        const Entry entry{list, page};
        auto found = m_index.find(entry);
        // Splicing relinks the node without invalidating its iterator, so the one stored in
        // m_index stays right.
        if (found != m_index.end())
            m_order.splice(m_order.end(), m_order, found->second);
        else
            m_index.emplace(entry, m_order.insert(m_order.end(), entry));
        while (int(m_order.size()) > kCachedPagesLimit) {
            // A copy, because remove destroys the node that front refers to.
            const Entry oldest = m_order.front();
            remove(oldest.first, oldest.second);
            // forgetPage leaves this cache alone, so the entry has to be removed here as well;
            // otherwise it would go on counting towards the limit.
            oldest.first->forgetPage(oldest.second);
        }
    }
    void remove(PagedRows *list, int page)
    {
        auto found = m_index.find(Entry{list, page});
        if (found == m_index.end())
            return;
        m_order.erase(found->second);
        m_index.erase(found);
    }
    void removeAll(PagedRows *list)
    {
        for (auto it = m_order.begin(); it != m_order.end();) {
            if (it->first == list) {
                // The index entry goes first, since its key is read from the list node that the
                // next line destroys.
                m_index.erase(*it);
                it = m_order.erase(it);
            } else {
                ++it;
            }
        }
    }
    void dropAll()
    {
        // The entries are moved aside and both containers emptied before any list is called, so
        // the cache is already consistent and empty while the pages are being forgotten.
        const std::list<Entry> entries = std::move(m_order);
        m_order.clear();
        m_index.clear();
        for (const Entry &e : entries)
            e.first->forgetPage(e.second);
    }
    int size() const { return int(m_order.size()); }

private:
    std::list<Entry> m_order;
    // Holds exactly the pairs in m_order, each with its node, so a touch needs no walk along the
    // list. Change the two together.
    std::map<Entry, std::list<Entry>::iterator> m_index;
};

PageLru &pageLru()
{
    // Never destroyed: lists held by other process-wide caches leave it at exit, and those
    // caches may have been made first (and so be destroyed after it).
    static PageLru *const lru = new PageLru;
    return *lru;
}

// Values are passed as arguments, not written into the text, so one query shape keeps one SQL text
// and its cached statement can be used again.
std::vector<DbRow> runQuery(const QString &sql, const std::vector<DbValue> &args)
{
    return catalogueUiConnection().cachedStatement(sql)->query(args);
}

// Arguments bind by position, so a must hold the values for the placeholders that come first in
// the SQL. The one extra place reserved is for the LIMIT that readBeyond appends.
std::vector<DbValue> joined(const std::vector<DbValue> &a, const std::vector<DbValue> &b)
{
    std::vector<DbValue> all;
    all.reserve(a.size() + b.size() + 1);
    all.insert(all.end(), a.begin(), a.end());
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

// Only these two exact column names qualify. Adding a column that can be null would let it into
// the row value comparison in keysetSegments, where a null key has to be handled separately.
bool neverNullAscending(const OrderColumn &c)
{
    return !c.descending && (c.name == QLatin1String("pos") || c.name == QLatin1String("name_lower"));
}

} // namespace

DbConnection &catalogueUiConnection()
{
    DbConnection *c = catalogueStore().uiConnection();
    if (!c)
        throw StateError(QStringLiteral("The catalogue database is not open."));
    return *c;
}

void dropCachedCataloguePages()
{
    pageLru().dropAll();
}

int cachedCataloguePageCount()
{
    return pageLru().size();
}

CatalogueIndexError::CatalogueIndexError(qsizetype index, qsizetype length)
    : IndexError(QStringLiteral("Index out of range")), m_index(index), m_length(length)
{
}

// ---- PagedRows ----

PagedRows::PagedRows(Source source, QString whereSql, std::vector<DbValue> whereArgs, const QString &orderBy,
                     qsizetype length)
    : m_source(std::move(source)),
      m_whereSql(std::move(whereSql)),
      m_whereArgs(std::move(whereArgs)),
      m_orderBy(orderBy == QLatin1String("pos") ? orderBy : orderBy + QStringLiteral(", pos")),
      m_length(std::max<qsizetype>(0, length))
{
    // Splits the order into columns at each comma, so every item must be a plain column name with
    // an optional direction. For "rating DESC, pos" the key select becomes "rating AS _k0, pos AS
    // _k1", the reversed order "rating ASC, pos DESC", and m_rowValueFrom ends at 1.
    QStringList keyItems;
    QStringList reversed;
    for (const QString &part : m_orderBy.split(QLatin1Char(','))) {
        const QString item = part.trimmed();
        OrderColumn column;
        column.name = item.section(QLatin1Char(' '), 0, 0);
        column.descending = item.toUpper().endsWith(QLatin1String(" DESC"));
        keyItems.append(column.name + QStringLiteral(" AS _k") + QString::number(m_order.size()));
        reversed.append(column.name + (column.descending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
        m_order.push_back(column);
    }
    // Walks back over the trailing run of qualifying columns. "name_lower, pos" gives 0, so the
    // whole key is compared as one row value; a descending first column stops the walk at 1.
    m_rowValueFrom = m_order.size();
    while (m_rowValueFrom > 0 && neverNullAscending(m_order[m_rowValueFrom - 1]))
        --m_rowValueFrom;
    m_keySelect = keyItems.join(QStringLiteral(", "));
    m_reversedOrder = reversed.join(QStringLiteral(", "));
    // Callers append " AND " and a further condition without parentheses, so whereSql must not be
    // empty and must not have an OR at its top level.
    m_select = QStringLiteral("SELECT ") + m_source.columns + QStringLiteral(", ") + m_keySelect + QStringLiteral(" FROM ") +
               m_source.table + QStringLiteral(" WHERE ") + m_whereSql;
}

// The shared cache holds plain pointers to lists, so a list has to leave it before its memory
// goes.
PagedRows::~PagedRows()
{
    pageLru().removeAll(this);
}

// Counts back from the end of the row, so it works both for full rows and for rows that hold the
// key columns alone. A missing column reads as null.
KeyTuple PagedRows::keysOf(const DbRow &row) const
{
    // The key columns close every select list.
    KeyTuple keys;
    keys.reserve(m_order.size());
    const int first = row.size() - int(m_order.size());
    for (int i = 0; i < int(m_order.size()); ++i)
        keys.push_back(first + i >= 0 ? row.at(first + i) : DbValue{});
    return keys;
}

// Builds conditions from the longest equal prefix to the shortest, which puts the rows nearest the
// key first. For "rating DESC, pos" and the key (5, 7), after gives "rating = 5 AND (pos) > (7)",
// then "rating < 5", then "rating IS NULL"; before gives "rating = 5 AND (pos) < (7)", then
// "rating > 5". The values are bound as arguments.
std::vector<SqlCondition> PagedRows::keysetSegments(const KeyTuple &key, bool after) const
{
    const size_t n = m_order.size();
    auto value = [&](size_t i) -> const DbValue & {
        static const DbValue null;
        return i < key.size() ? key[i] : null;
    };
    size_t rowFrom = m_rowValueFrom;
    // A row value comparison that meets a null can yield null and match nothing. With a null among
    // these keys, every column is therefore handled singly by the loop further down.
    for (size_t i = rowFrom; i < n; ++i) {
        if (value(i).index() == 0)
            rowFrom = n;
    }
    // Equal (or both null) on every column before i.
    auto prefix = [&](size_t i, SqlCondition &c) {
        for (size_t j = 0; j < i; ++j) {
            if (!c.sql.isEmpty())
                c.sql += QStringLiteral(" AND ");
            if (value(j).index() == 0) {
                c.sql += m_order[j].name + QStringLiteral(" IS NULL");
            } else {
                c.sql += m_order[j].name + QStringLiteral(" = ?");
                c.args.push_back(value(j));
            }
        }
    };
    auto piece = [&](size_t i, const QString &term, bool bound) {
        SqlCondition c;
        prefix(i, c);
        if (!c.sql.isEmpty())
            c.sql += QStringLiteral(" AND ");
        c.sql += term;
        if (bound)
            c.args.push_back(value(i));
        return c;
    };

    std::vector<SqlCondition> segments;
    if (rowFrom < n) {
        SqlCondition c;
        prefix(rowFrom, c);
        QStringList names;
        for (size_t i = rowFrom; i < n; ++i) {
            names.append(m_order[i].name);
            c.args.push_back(value(i));
        }
        if (!c.sql.isEmpty())
            c.sql += QStringLiteral(" AND ");
        c.sql += QStringLiteral("(") + names.join(QStringLiteral(", ")) + (after ? QStringLiteral(") > (") : QStringLiteral(") < (")) +
                 sqlPlaceholders(qsizetype(n - rowFrom)) + QStringLiteral(")");
        segments.push_back(std::move(c));
    }
    // The test comes before the decrement, so the unsigned counter runs from rowFrom - 1 down to 0
    // and the body is skipped when rowFrom is 0.
    for (size_t i = rowFrom; i-- > 0;) {
        const QString &name = m_order[i].name;
        // True when the wanted rows hold larger values in this column: going forward on an
        // ascending column or backward on a descending one.
        const bool up = after != m_order[i].descending;
        const bool null = value(i).index() == 0;
        if (!null && up) {
            segments.push_back(piece(i, name + QStringLiteral(" > ?"), true));
        } else if (!null) {
            // Smaller values come next, NULL (the smallest of all) last.
            segments.push_back(piece(i, name + QStringLiteral(" < ?"), true));
            segments.push_back(piece(i, name + QStringLiteral(" IS NULL"), false));
        } else if (up) {
            // From a null key, every value that is not null is larger. In the other direction
            // nothing is smaller than null, so no segment is added.
            segments.push_back(piece(i, name + QStringLiteral(" IS NOT NULL"), false));
        }
    }
    return segments;
}

// Runs the segments in turn until limit rows are gathered: if the first gives 30 of 100, the next
// is asked for 70. With after false the rows come nearest first, so in the reverse of list order.
std::vector<DbRow> PagedRows::readBeyond(const KeyTuple &key, bool after, int limit)
{
    std::vector<DbRow> rows;
    const QString &order = after ? m_orderBy : m_reversedOrder;
    for (const SqlCondition &segment : keysetSegments(key, after)) {
        if (int(rows.size()) >= limit)
            break;
        std::vector<DbValue> args = joined(m_whereArgs, segment.args);
        args.emplace_back(qint64(limit - int(rows.size())));
        std::vector<DbRow> part = runQuery(m_select + QStringLiteral(" AND ") + segment.sql + QStringLiteral(" ORDER BY ") +
                                               order + QStringLiteral(" LIMIT ?"),
                                           args);
        rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return rows;
}

// Tries the cheapest start first: forward from the last key of the page before, backward from the
// first key of the page after, then a lookup by offset. Keys outlive their pages, so a neighbour
// need not be in memory.
std::vector<DbRow> PagedRows::loadPage(int page)
{
    if (auto before = m_lastKeys.find(page - 1); before != m_lastKeys.end())
        return readBeyond(before->second, true, kCataloguePageSize);
    if (auto next = m_firstKeys.find(page + 1); next != m_firstKeys.end()) {
        std::vector<DbRow> rows = readBeyond(next->second, false, kCataloguePageSize);
        // Fewer rows than a full page means the stored key does not sit on the expected page
        // boundary, so the result is discarded and the page is located by offset instead.
        if (int(rows.size()) == kCataloguePageSize) {
            std::reverse(rows.begin(), rows.end());
            return rows;
        }
    }
    if (page > 0) {
        std::vector<DbValue> args = m_whereArgs;
        // Finds the row just before the page: page 3 skips 299 rows and reads the keys of row 299,
        // the last of page 2. Only key columns are fetched for it, and the page itself is then
        // read by keyset.
        args.emplace_back(qint64(page) * kCataloguePageSize - 1);
        const std::optional<DbRow> anchor =
            catalogueUiConnection()
                .cachedStatement(QStringLiteral("SELECT ") + m_keySelect + QStringLiteral(" FROM ") + m_source.table +
                                 QStringLiteral(" WHERE ") + m_whereSql + QStringLiteral(" ORDER BY ") + m_orderBy +
                                 QStringLiteral(" LIMIT 1 OFFSET ?"))
                ->queryOne(args);
        // The query has no row that far along. The empty page makes rowAt throw an index error.
        if (!anchor)
            return {};
        return readBeyond(keysOf(*anchor), true, kCataloguePageSize);
    }
    std::vector<DbValue> args = m_whereArgs;
    args.emplace_back(qint64(kCataloguePageSize));
    return runQuery(m_select + QStringLiteral(" ORDER BY ") + m_orderBy + QStringLiteral(" LIMIT ?"), args);
}

// Index 250 is offset 50 of page 2. Loading and decoding finish before any member changes, so an
// exception there leaves the cached pages as they were.
PagedRows::Row PagedRows::rowAt(qsizetype index)
{
    if (index < 0 || index >= m_length)
        throw CatalogueIndexError(index, m_length);
    const int page = int(index / kCataloguePageSize);
    const size_t offset = size_t(index % kCataloguePageSize);
    auto found = std::find_if(m_pages.begin(), m_pages.end(), [&](const auto &p) { return p.first == page; });
    if (found == m_pages.end()) {
        const std::vector<DbRow> rows = loadPage(page);
        std::vector<Row> decoded;
        decoded.reserve(rows.size());
        for (const DbRow &row : rows)
            decoded.push_back(m_source.decode(row));
        // An empty page has no first or last row to take keys from. It is still cached below, so
        // asking for it again runs no query while it stays in memory.
        if (!rows.empty()) {
            m_firstKeys[page] = keysOf(rows.front());
            m_lastKeys[page] = keysOf(rows.back());
        }
        // A list drops the page that entered first, however recently it was read.
        if (int(m_pages.size()) >= kPagesPerList) {
            // The number is copied because forgetPage erases the front element. The shared entry
            // is removed separately, as forgetPage does not do that.
            const int oldest = m_pages.front().first;
            pageLru().remove(this, oldest);
            forgetPage(oldest);
        }
        m_pages.emplace_back(page, std::move(decoded));
        // Adding to the vector can move its elements, so the iterator is taken afresh.
        found = m_pages.end() - 1;
    }
    // Taken before touch, which may drop other pages of this list (never the one touched).
    const bool present = offset < found->second.size();
    // Copying the shared pointer keeps the row alive, and it must happen here: if touch drops a
    // page of this list, erasing it from m_pages can invalidate found.
    Row row = present ? found->second[offset] : nullptr;
    touch(page);
    // A short page: the row is not there (the generation is gone, or the length counts rows the
    // query no longer gives). Another row would show, and play, the wrong item.
    if (!present)
        throw CatalogueIndexError(index, m_length);
    return row;
}

// Repeated reads within one page skip the shared cache, so they do not renew the page's place
// there. Such a page can still be pushed out by other lists; forgetPage then resets m_lastTouched
// so that the next read enters it again.
void PagedRows::touch(int page)
{
    if (page == m_lastTouched)
        return;
    m_lastTouched = page;
    pageLru().touch(this, page);
}

// Drops only the decoded rows. First and last keys stay for later keyset reads, and rows already
// handed out live on through their shared pointers. Callers take the pair out of the shared cache
// themselves.
void PagedRows::forgetPage(int page)
{
    auto found = std::find_if(m_pages.begin(), m_pages.end(), [&](const auto &p) { return p.first == page; });
    if (found != m_pages.end())
        m_pages.erase(found);
    // A page read again must enter the process-wide cache again.
    if (m_lastTouched == page)
        m_lastTouched = -1;
}

std::vector<int> PagedRows::cachedPages() const
{
    std::vector<int> pages;
    for (const auto &p : m_pages)
        pages.push_back(p.first);
    return pages;
}

// Drops the position stored first once the limit is reached, whether or not it was looked up
// lately. A result of -1 is stored too, so a missing key is not searched for again while it is
// remembered.
void PagedRows::remember(const QString &key, qsizetype index)
{
    if (int(m_positions.size()) >= kRememberedPositions)
        m_positions.erase(m_positions.begin());
    m_positions.emplace_back(key, index);
}

// Returns the first index in list order that has this key, or -1. It loads no pages: if memory
// cannot settle the answer, the position is worked out by counting in the database.
qsizetype PagedRows::indexOfKey(const QString &key)
{
    for (const auto &[known, index] : m_positions) {
        if (known == key)
            return index;
    }
    std::vector<const std::pair<int, std::vector<Row>> *> pages;
    for (const auto &p : m_pages)
        pages.push_back(&p);
    // Pages are held in the order they were loaded, while the search needs them by number. With
    // pages 3, 0 and 1 loaded, it looks through 0 and 1 and stops at the gap before 3.
    std::sort(pages.begin(), pages.end(), [](const auto *a, const auto *b) { return a->first < b->first; });
    // A hit counts only while every page before it is loaded too: with a key on several rows
    // (the same stream in two groups) an unloaded earlier page may hold its first row.
    for (size_t n = 0; n < pages.size() && pages[n]->first == int(n); ++n) {
        const auto *p = pages[n];
        for (size_t o = 0; o < p->second.size(); ++o) {
            if (m_source.keyOf(p->second[o].get()) == key) {
                const qsizetype index = qsizetype(p->first) * kCataloguePageSize + qsizetype(o);
                remember(key, index);
                return index;
            }
        }
    }
    std::vector<DbValue> args = m_whereArgs;
    args.emplace_back(key);
    const std::vector<DbRow> rows = runQuery(QStringLiteral("SELECT ") + m_keySelect + QStringLiteral(" FROM ") +
                                                 m_source.table + QStringLiteral(" WHERE ") + m_whereSql +
                                                 QStringLiteral(" AND ") + m_source.keyColumn + QStringLiteral(" = ?"),
                                             args);
    if (rows.empty()) {
        remember(key, -1);
        return -1;
    }
    // The query has no ORDER BY, so the row that comes first in the list is picked here by
    // comparing key tuples.
    KeyTuple first = keysOf(rows.front());
    for (const DbRow &row : rows) {
        KeyTuple keys = keysOf(row);
        if (compareKeyTuples(m_order, keys, first) < 0)
            first = std::move(keys);
    }
    // The number of rows that sort before the match is its zero-based index. The segments do not
    // overlap, so their counts can be added: 40 and 200 give index 240.
    qsizetype before = 0;
    for (const SqlCondition &segment : keysetSegments(first, false)) {
        // A count without grouping always returns one row, which is why the result is used without
        // testing for an empty one.
        before += catalogueUiConnection()
                      .cachedStatement(QStringLiteral("SELECT count(*) AS n FROM ") + m_source.table + QStringLiteral(" WHERE ") +
                                       m_whereSql + QStringLiteral(" AND ") + segment.sql)
                      ->queryOne(joined(m_whereArgs, segment.args))
                      ->integer(QStringLiteral("n"));
    }
    remember(key, before);
    return before;
}

// ---- DbList ----

template <typename T>
DbList<T>::DbList(const CatalogueTableSpec<T> &spec, CatalogueFilter filter, QString whereSql,
                  std::vector<DbValue> whereArgs, const QString &orderBy, qsizetype length)
    : m_spec(&spec),
      m_filter(std::move(filter)),
      m_rows(PagedRows::Source{spec.table(), spec.columns, spec.keyColumn,
                               [fromRow = spec.fromRow](const DbRow &row) -> PagedRows::Row { return fromRow(row); },
                               [keyOf = spec.keyOf](const void *row) -> const QString & {
                                   // Rows reach this function only from the fromRow of the same
                                   // spec, so the cast restores the type they were decoded as.
                                   return keyOf(*static_cast<const T *>(row));
                               }},
             std::move(whereSql), std::move(whereArgs), orderBy, length)
{
}

template <typename T>
QString DbList<T>::describe() const
{
    return QStringLiteral("DbList<%1>(%2, %3)").arg(QLatin1String(m_spec->typeName), m_spec->table()).arg(length());
}

template <typename T>
std::unique_ptr<CatalogueView<T>> DbList<T>::makeView() const
{
    return std::make_unique<DbCatalogueView<T>>(*this);
}

// ---- PrefixedDbList ----

template <typename T>
PrefixedDbList<T>::PrefixedDbList(std::vector<RecordPtr<T>> head, DbListPtr<T> rest)
    : m_head(std::move(head)), m_rest(std::move(rest))
{
}

// With 3 rows in the head, index 5 is row 2 of the rest. The range check comes first, so an error
// raised here reports the combined length and the caller's index.
template <typename T>
RecordPtr<T> PrefixedDbList<T>::at(qsizetype index) const
{
    const qsizetype headLength = qsizetype(m_head.size());
    if (index < 0 || index >= length())
        throw CatalogueIndexError(index, length());
    if (index < headLength)
        return m_head[size_t(index)];
    return m_rest->at(index - headLength);
}

// The head is searched first because its rows come first in the list, so a key present in both
// parts gives the position in the head.
template <typename T>
qsizetype PrefixedDbList<T>::indexOfKey(const QString &key) const
{
    const auto &spec = tableSpecOf<T>();
    for (size_t i = 0; i < m_head.size(); ++i) {
        if (spec.keyOf(*m_head[i]) == key)
            return qsizetype(i);
    }
    const qsizetype inRest = m_rest->indexOfKey(key);
    // -1 must pass through unshifted: with 3 head rows, adding the offset would turn it into 2, a
    // valid index.
    return inRest < 0 ? -1 : inRest + qsizetype(m_head.size());
}

// The member templates are defined in this source file, so a further record type needs its own
// lines here or its uses will not link.
template class DbList<Channel>;
template class DbList<Film>;
template class DbList<Series>;
template class PrefixedDbList<Channel>;
template class PrefixedDbList<Film>;
template class PrefixedDbList<Series>;

} // namespace telvora

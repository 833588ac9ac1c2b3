#pragma once
// The paged list over one SQL query on the catalogue database. Its length is fixed when it is
// made; rows are read on demand, 100 at a time, on the user-interface connection. A page next to
// one whose keys are known is read with a keyset condition, never with OFFSET; at most 6 pages
// per list and 40 across all lists stay in memory (dropped pages keep their first and last keys,
// so they are read again by keyset). A list names one generation: after a later refresh deletes
// that generation, pages not yet read come back empty and their indexes fail.

#include "catalogue/catalogue_list.h"
#include "catalogue/key_order.h"

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace telvora {

inline constexpr int kCataloguePageSize = 100;
inline constexpr int kPagesPerList = 6;
inline constexpr int kCachedPagesLimit = 40;
inline constexpr int kRememberedPositions = 16;

// Drops every cached page of every list (the memory-saving mode); keys stay, so the pages are
// read again by keyset when next needed.
void dropCachedCataloguePages();
// The number of pages held across all lists.
int cachedCataloguePageCount();

// The user-interface connection; a state error before storage start-up.
DbConnection &catalogueUiConnection();

using KeyTuple = std::vector<DbValue>;

// The untyped engine of a DbList: queries, pages, keys and positions. Rows are held type-erased
// and cast back by DbList<T>.
class PagedRows {
public:
    using Row = std::shared_ptr<const void>;
    struct Source {
        QString table;
        QString columns;
        QString keyColumn;
        std::function<Row(const DbRow &)> decode;
        std::function<const QString &(const void *)> keyOf;
    };

    // orderBy gets ", pos" unless it is exactly "pos".
    PagedRows(Source source, QString whereSql, std::vector<DbValue> whereArgs, const QString &orderBy,
              qsizetype length);
    ~PagedRows();
    PagedRows(const PagedRows &) = delete;
    PagedRows &operator=(const PagedRows &) = delete;

    qsizetype length() const { return m_length; }
    Row rowAt(qsizetype index);
    qsizetype indexOfKey(const QString &key);

    const QString &whereSql() const { return m_whereSql; }
    const std::vector<DbValue> &whereArgs() const { return m_whereArgs; }
    const QString &orderBy() const { return m_orderBy; }
    const std::vector<OrderColumn> &orderColumns() const { return m_order; }
    bool rowValueKeyset() const { return m_rowValueFrom == 0; }
    // Pages held, oldest inserted first.
    std::vector<int> cachedPages() const;
    bool knowsKeysOf(int page) const { return m_firstKeys.count(page) > 0; }
    int rememberedPositions() const { return int(m_positions.size()); }

    // Called by the process-wide page cache.
    void forgetPage(int page);

    // The disjoint conditions whose rows follow (after) or precede (before) the key tuple, in
    // the order they come in the list (after) or in the reversed order (before). Each is one
    // indexed range: an OR of them would make SQLite scan the generation from its start.
    std::vector<SqlCondition> keysetSegments(const KeyTuple &key, bool after) const;

private:
    std::vector<DbRow> loadPage(int page);
    std::vector<DbRow> readBeyond(const KeyTuple &key, bool after, int limit);
    KeyTuple keysOf(const DbRow &row) const;
    void touch(int page);
    void remember(const QString &key, qsizetype index);

    Source m_source;
    QString m_whereSql;
    std::vector<DbValue> m_whereArgs;
    QString m_orderBy;
    QString m_reversedOrder;
    QString m_keySelect;
    QString m_select;
    std::vector<OrderColumn> m_order;
    // Columns from this one on are ascending and never null: compared as one row value.
    size_t m_rowValueFrom = 0;
    qsizetype m_length;

    std::vector<std::pair<int, std::vector<Row>>> m_pages;
    std::map<int, KeyTuple> m_firstKeys;
    std::map<int, KeyTuple> m_lastKeys;
    int m_lastTouched = -1;
    std::vector<std::pair<QString, qsizetype>> m_positions;
};

template <typename T>
class DbList final : public CatalogueList<T> {
public:
    DbList(const CatalogueTableSpec<T> &spec, CatalogueFilter filter, QString whereSql, std::vector<DbValue> whereArgs,
           const QString &orderBy, qsizetype length);
    // Reads nothing from the database.
    static std::shared_ptr<const DbList<T>> create(const CatalogueTableSpec<T> &spec, CatalogueFilter filter,
                                                   QString whereSql, std::vector<DbValue> whereArgs,
                                                   const QString &orderBy, qsizetype length)
    {
        return std::make_shared<const DbList<T>>(spec, std::move(filter), std::move(whereSql), std::move(whereArgs),
                                                 orderBy, length);
    }

    typename CatalogueList<T>::Form form() const override { return CatalogueList<T>::Form::paged; }
    qsizetype length() const override { return m_rows.length(); }
    RecordPtr<T> at(qsizetype index) const override { return std::static_pointer_cast<const T>(m_rows.rowAt(index)); }
    qsizetype indexOfKey(const QString &key) const override { return m_rows.indexOfKey(key); }

    const CatalogueTableSpec<T> &spec() const { return *m_spec; }
    // The filter the list was opened with; the list itself never reads it, its view does.
    const CatalogueFilter &filter() const { return m_filter; }
    const PagedRows &rows() const { return m_rows; }
    // "DbList<Channel>(channels, 2873)".
    QString describe() const;

protected:
    std::unique_ptr<CatalogueView<T>> makeView() const override;

private:
    const CatalogueTableSpec<T> *m_spec;
    CatalogueFilter m_filter;
    mutable PagedRows m_rows;
};

template <typename T>
using DbListPtr = std::shared_ptr<const DbList<T>>;

// Rows held in memory followed by a paged list of the rows that follow them.
template <typename T>
class PrefixedDbList final : public CatalogueList<T> {
public:
    PrefixedDbList(std::vector<RecordPtr<T>> head, DbListPtr<T> rest);

    typename CatalogueList<T>::Form form() const override { return CatalogueList<T>::Form::prefixed; }
    qsizetype length() const override { return qsizetype(m_head.size()) + m_rest->length(); }
    RecordPtr<T> at(qsizetype index) const override;
    qsizetype indexOfKey(const QString &key) const override;

    const std::vector<RecordPtr<T>> &head() const { return m_head; }
    const DbListPtr<T> &rest() const { return m_rest; }

private:
    std::vector<RecordPtr<T>> m_head;
    DbListPtr<T> m_rest;
};

} // namespace telvora

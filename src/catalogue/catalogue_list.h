#pragma once
// A catalogue as screens, holders and the player see it: a read-only list with a fixed length
// and the row at an index. Three forms exist: rows held in memory (MemoryList), a paged list over
// the database (DbList) and a few rows in memory in front of a paged list (PrefixedDbList).
// Every list owns the view that answers category and key questions about it (catalogue_view.h),
// made on first use, so one list object always has the same view. User-interface thread only.

#include "base/errors.h"
#include "catalogue/table_spec.h"

#include <memory>
#include <vector>

namespace telvora {

template <typename T>
class CatalogueView;

// Reading outside a list, or a row the database no longer gives: "Index out of range".
class CatalogueIndexError : public IndexError {
public:
    CatalogueIndexError(qsizetype index, qsizetype length);
    qsizetype index() const { return m_index; }
    qsizetype length() const { return m_length; }

private:
    qsizetype m_index;
    qsizetype m_length;
};

template <typename T>
class CatalogueList {
public:
    enum class Form { memory, paged, prefixed };

    CatalogueList();
    CatalogueList(const CatalogueList &) = delete;
    CatalogueList &operator=(const CatalogueList &) = delete;
    virtual ~CatalogueList();

    virtual Form form() const = 0;
    virtual qsizetype length() const = 0;
    bool isEmpty() const { return length() == 0; }
    // The row at an index, reading it when needed. CatalogueIndexError outside the list or when
    // the database does not give the row; database errors pass unchanged.
    virtual RecordPtr<T> at(qsizetype index) const = 0;
    // The row, or null on any failure; for models and other callers that must not throw.
    RecordPtr<T> tryAt(qsizetype index) const noexcept;
    // The index of the first row whose key (the table description's keyOf) is `key`, or -1.
    virtual qsizetype indexOfKey(const QString &key) const = 0;

    // The view of this list, made on first use; it lives as long as the list.
    CatalogueView<T> &view() const;

protected:
    // An in-memory index unless the form answers with the database.
    virtual std::unique_ptr<CatalogueView<T>> makeView() const;

private:
    mutable std::unique_ptr<CatalogueView<T>> m_view;
};

template <typename T>
using CatalogueListPtr = std::shared_ptr<const CatalogueList<T>>;

template <typename T>
class MemoryList final : public CatalogueList<T> {
public:
    explicit MemoryList(std::vector<RecordPtr<T>> rows = {});
    static std::shared_ptr<const MemoryList<T>> create(std::vector<RecordPtr<T>> rows = {})
    {
        return std::make_shared<const MemoryList<T>>(std::move(rows));
    }

    typename CatalogueList<T>::Form form() const override { return CatalogueList<T>::Form::memory; }
    qsizetype length() const override { return qsizetype(m_rows.size()); }
    RecordPtr<T> at(qsizetype index) const override;
    qsizetype indexOfKey(const QString &key) const override;
    const std::vector<RecordPtr<T>> &rows() const { return m_rows; }

private:
    std::vector<RecordPtr<T>> m_rows;
};

// One shared empty list per kind.
template <typename T>
CatalogueListPtr<T> emptyCatalogueList();

// The position of a key in any catalogue list, -1 when absent: a paged list asks its loaded
// pages and then the database, a prefixed list its head first, a memory list searches.
template <typename T>
qsizetype catalogueIndexOf(const CatalogueList<T> &list, const QString &key)
{
    return list.indexOfKey(key);
}

// The same list object, or two lists without rows (null counts as empty): how the holders'
// records compare their lists.
template <typename T>
bool sameListOrBothEmpty(const CatalogueListPtr<T> &a, const CatalogueListPtr<T> &b)
{
    if (a == b)
        return true;
    return (!a || a->isEmpty()) && (!b || b->isEmpty());
}

// Every row of a list, in order (reads every page of a paged list).
template <typename T>
std::vector<RecordPtr<T>> allRowsOf(const CatalogueList<T> &list);

} // namespace telvora

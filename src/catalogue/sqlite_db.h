#pragma once
// A thin RAII layer over the sqlite3 C API: one connection, its prepared statements with typed
// binds and column reads, and a transaction guard. Every failing call throws DatabaseError with
// the extended result code. Values always travel as bound parameters; SQL texts given here are
// constants of the code (table and column names at most), never outside text.

#include "base/errors.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace telvora {

// One SQL value: null, integer, real or text.
using DbValue = std::variant<std::monostate, qint64, double, QString>;

inline DbValue dbNull() { return DbValue{}; }
inline DbValue dbValue(const std::optional<QString> &text)
{
    return text ? DbValue(*text) : DbValue{};
}
inline DbValue dbValue(const std::optional<double> &real)
{
    return real ? DbValue(*real) : DbValue{};
}
inline DbValue dbValue(const std::optional<qint64> &integer)
{
    return integer ? DbValue(*integer) : DbValue{};
}

// One result row: values in column order, with the column names shared by all rows of a query.
class DbRow {
public:
    DbRow() = default;
    DbRow(std::shared_ptr<const QStringList> columns, std::vector<DbValue> values)
        : m_columns(std::move(columns)), m_values(std::move(values))
    {
    }
    // A row built by hand (tests, tools): names and values in the same order.
    static DbRow of(const QStringList &columns, std::vector<DbValue> values);

    int size() const { return int(m_values.size()); }
    const QStringList &columns() const;
    const DbValue &at(int index) const { return m_values.at(size_t(index)); }
    bool has(const QString &column) const { return indexOf(column) >= 0; }
    // The value of a column; a missing column fails with an argument error.
    const DbValue &value(const QString &column) const;

    // Typed reads; a value of another type fails with a type error.
    QString text(const QString &column) const;
    std::optional<QString> optText(const QString &column) const;
    qint64 integer(const QString &column) const;
    std::optional<qint64> optInteger(const QString &column) const;
    // An integer or a real, as real.
    std::optional<double> optReal(const QString &column) const;

private:
    int indexOf(const QString &column) const;
    std::shared_ptr<const QStringList> m_columns;
    std::vector<DbValue> m_values;
};

class DbConnection;

class DbStatement {
public:
    DbStatement(DbConnection &connection, const QString &sql);
    ~DbStatement();
    DbStatement(const DbStatement &) = delete;
    DbStatement &operator=(const DbStatement &) = delete;
    DbStatement(DbStatement &&other) noexcept;
    DbStatement &operator=(DbStatement &&other) noexcept;

    // Binds by 1-based index.
    void bindNull(int index);
    void bind(int index, qint64 value);
    void bind(int index, int value) { bind(index, qint64(value)); }
    void bind(int index, double value);
    // Texts are copied for SQLite to own, or (untilStep) encoded into a buffer of the statement's
    // that the next bind of the same index reuses: an insert run for every row of an import then
    // allocates nothing per text.
    enum class TextBinding { copied, untilStep };
    void bind(int index, const QString &value, TextBinding binding = TextBinding::copied);
    void bind(int index, const DbValue &value, TextBinding binding = TextBinding::copied);
    // Bytes already in UTF-8, and a blob; both copied.
    void bindUtf8(int index, const QByteArray &text);
    void bindBlob(int index, const void *data, qsizetype size);
    // Resets the statement and binds every value from index 1.
    void bindAll(const std::vector<DbValue> &values, TextBinding binding = TextBinding::copied);

    // One step: true when a row is available, false when done.
    bool step();
    void reset();

    int columnCount() const;
    DbValue column(int index) const;
    DbRow row() const;

    // Reset, bind, run to the end; returns the number of rows changed.
    qint64 execute(const std::vector<DbValue> &values = {});
    // Reset, bind, read every row.
    std::vector<DbRow> query(const std::vector<DbValue> &values = {});
    // Reset, bind, the first row or none.
    std::optional<DbRow> queryOne(const std::vector<DbValue> &values = {});

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    void check(int rc) const;
    DbConnection *m_connection = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    mutable std::shared_ptr<const QStringList> m_columns;
    std::vector<QByteArray> m_texts;
};

class DbConnection {
public:
    // Opens for reading and writing, creating the file when missing.
    explicit DbConnection(const QString &path);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    const QString &path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    // Runs one statement (or several separated by ";") that takes no parameter.
    void exec(const QString &sql);
    DbStatement prepare(const QString &sql) { return DbStatement(*this, sql); }
    qint64 execute(const QString &sql, const std::vector<DbValue> &values);
    std::vector<DbRow> query(const QString &sql, const std::vector<DbValue> &values = {});
    std::optional<DbRow> queryOne(const QString &sql, const std::vector<DbValue> &values = {});
    // The first column of the first row, as an integer; none when there is no row or it is null.
    std::optional<qint64> queryInteger(const QString &sql, const std::vector<DbValue> &values = {});
    // A statement prepared once and kept for reuse (at most kCachedStatements; the cache starts
    // over when full). Finalised before the connection closes; hold it only while using it.
    std::shared_ptr<DbStatement> cachedStatement(const QString &sql);
    static constexpr int kCachedStatements = 64;

    bool inTransaction() const;
    qint64 totalChanges() const;
    // The connections of this process open on the path, on every thread.
    static int openCount(const QString &path);

    // Throws DatabaseError for a result code other than OK, ROW and DONE.
    void check(int rc) const;
    [[noreturn]] void fail(int rc) const;

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
    QHash<QString, std::shared_ptr<DbStatement>> m_statements;
};

// A transaction that rolls back unless committed; the destructor never throws.
class DbTransaction {
public:
    enum class Mode { deferred, immediate };
    explicit DbTransaction(DbConnection &connection, Mode mode = Mode::immediate);
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;

    void commit();
    // Rolls back now; a failing rollback throws.
    void rollback();

private:
    DbConnection &m_connection;
    bool m_open = true;
};

} // namespace telvora

/*
 * Wraps SQLite's C interface in owning C++ types. A connection prepares statements; a statement
 * binds its values, steps, and copies each result into rows that stay valid after it is reset or
 * gone. SQLite's failures are reported to the damage handling and then thrown as DatabaseError,
 * while a column of another type than asked for throws TypeError. Connections are counted by path
 * in a table shared by all threads. Transactions roll back on destruction unless they were
 * committed.
 */
#include "catalogue/sqlite_db.h"

#include "catalogue/catalogue_damage.h"

#include <QStringEncoder>

#include <algorithm>
#include <mutex>

#include <sqlite3.h>

namespace telvora {

namespace {

// Every failure of a statement passes here: a damaged file is made again (catalogue_damage.h).
[[noreturn]] void raise(const QString &path, const QString &message, int code)
{
    noteCatalogueError(path, code);
    throw DatabaseError(message, code);
}

// Open connections by path, so that a damaged file is only deleted once none is left.
struct OpenConnections {
    // Guards byPath, since connections may open and close on different threads. A path stays in
    // the map only while its count is above zero.
    std::mutex mutex;
    QHash<QString, int> byPath;
};

OpenConnections &openConnections()
{
    // Never destroyed: connections held by other statics close after it would have gone.
    static auto *open = new OpenConnections;
    return *open;
}

// The connection's own message is more specific, but it may have none for this code, as when an
// allocation outside SQLite's calls fails; then the general text for rc is used.
QString errorText(sqlite3 *db, int rc)
{
    if (db && sqlite3_errcode(db) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

const char *typeName(const DbValue &value)
{
    // The cases follow the order of DbValue's alternatives: null, qint64, double, QString. The
    // binding by DbValue relies on the same order.
    switch (value.index()) {
    case 0: return "null";
    case 1: return "integer";
    case 2: return "real";
    default: return "text";
    }
}

[[noreturn]] void wrongType(const QString &column, const char *wanted, const DbValue &value)
{
    throw TypeError(QStringLiteral("Column %1: expected %2, found %3.")
                        .arg(column, QLatin1String(wanted), QLatin1String(typeName(value))));
}

} // namespace

// ---- DbRow ----

DbRow DbRow::of(const QStringList &columns, std::vector<DbValue> values)
{
    return DbRow(std::make_shared<const QStringList>(columns), std::move(values));
}

const QStringList &DbRow::columns() const
{
    // A row without columns still has to return a reference, so it refers to one static empty
    // list.
    static const QStringList none;
    return m_columns ? *m_columns : none;
}

int DbRow::indexOf(const QString &column) const
{
    if (!m_columns)
        return -1;
    // DbRow::of accepts lists of different lengths; the shorter one bounds the search, so a found
    // index is valid in both. Of two columns with the same name, the first is found.
    const qsizetype n = std::min<qsizetype>(m_columns->size(), qsizetype(m_values.size()));
    for (qsizetype i = 0; i < n; ++i) {
        if (m_columns->at(i) == column)
            return int(i);
    }
    return -1;
}

const DbValue &DbRow::value(const QString &column) const
{
    const int i = indexOf(column);
    if (i < 0)
        throw ArgumentError(QStringLiteral("No column %1 in the row.").arg(column));
    return m_values[size_t(i)];
}

// Nothing is converted: an integer in the column throws TypeError instead of becoming text.
QString DbRow::text(const QString &column) const
{
    const DbValue &v = value(column);
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    wrongType(column, "text", v);
}

std::optional<QString> DbRow::optText(const QString &column) const
{
    const DbValue &v = value(column);
    if (std::holds_alternative<std::monostate>(v))
        return std::nullopt;
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    wrongType(column, "text or null", v);
}

qint64 DbRow::integer(const QString &column) const
{
    const DbValue &v = value(column);
    if (const auto *i = std::get_if<qint64>(&v))
        return *i;
    wrongType(column, "integer", v);
}

std::optional<qint64> DbRow::optInteger(const QString &column) const
{
    const DbValue &v = value(column);
    if (std::holds_alternative<std::monostate>(v))
        return std::nullopt;
    if (const auto *i = std::get_if<qint64>(&v))
        return *i;
    wrongType(column, "integer or null", v);
}

std::optional<double> DbRow::optReal(const QString &column) const
{
    const DbValue &v = value(column);
    if (std::holds_alternative<std::monostate>(v))
        return std::nullopt;
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    // SQLite may hand out a whole number as an integer, so 3 is read as 3.0. optInteger does not
    // do the reverse: 3.0 throws there.
    if (const auto *i = std::get_if<qint64>(&v))
        return double(*i);
    wrongType(column, "number or null", v);
}

// ---- DbStatement ----

DbStatement::DbStatement(DbConnection &connection, const QString &sql) : m_connection(&connection)
{
    // The statement keeps a plain pointer to the connection and uses it for errors and change
    // counts, so the connection object must outlive that use.
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(connection.handle(), utf8.constData(), int(utf8.size()), &m_stmt,
                                      nullptr);
    if (rc != SQLITE_OK) {
        // fail throws, and the destructor does not run for an object whose constructor threw, so
        // the handle is finalized here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        connection.fail(rc);
    }
    // SQL that is blank or only a comment prepares without an error but gives no statement. That
    // is the caller's mistake, so it is thrown directly and not reported as an error of the file.
    if (!m_stmt)
        throw DatabaseError(QStringLiteral("Empty statement."), SQLITE_MISUSE);
}

DbStatement::~DbStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

DbStatement::DbStatement(DbStatement &&other) noexcept
    : m_connection(other.m_connection), m_stmt(other.m_stmt), m_columns(std::move(other.m_columns)),
      m_texts(std::move(other.m_texts))
{
    // The moved vector hands over its buffers without relocating them, so text bound with
    // SQLITE_STATIC stays where SQLite expects it. The null handle keeps the other destructor from
    // finalizing the statement.
    other.m_stmt = nullptr;
}

DbStatement &DbStatement::operator=(DbStatement &&other) noexcept
{
    if (this != &other) {
        // The old statement goes first, while the buffers it may point into still exist.
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_connection = other.m_connection;
        m_stmt = other.m_stmt;
        m_columns = std::move(other.m_columns);
        m_texts = std::move(other.m_texts);
        other.m_stmt = nullptr;
    }
    return *this;
}

void DbStatement::check(int rc) const
{
    if (rc != SQLITE_OK)
        m_connection->fail(rc);
}

void DbStatement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index));
}

void DbStatement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
}

void DbStatement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value));
}

namespace {

// Whether every surrogate of the text is half of a pair; SQLite's own conversion of a lone
// one swallows the character after it.
bool hasLoneSurrogate(const QString &text)
{
    // Returns true at the first surrogate without its partner: D83D DE00 is a pair and gives
    // false, D83D followed by "a" gives true.
    const qsizetype n = text.size();
    const QChar *s = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (!s[i].isSurrogate())
            continue;
        if (s[i].isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

QString withoutLoneSurrogates(const QString &text)
{
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!out[i].isSurrogate())
            continue;
        if (out[i].isHighSurrogate() && i + 1 < n && out[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // One unit replaces one unit, so the length and the loop's bounds stay as they are.
        out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

} // namespace

void DbStatement::bind(int index, const QString &value, TextBinding binding)
{
    // The database holds UTF-8: text bound as UTF-16 would be converted by SQLite, a character
    // at a time, into memory of its own. It gets the UTF-8 instead.
    const QString valid = hasLoneSurrogate(value) ? withoutLoneSurrogates(value) : value;
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // SQLite numbers parameters from 1. An index of 0 or less would miss m_texts, so it takes the
    // other path, where the bind reports it.
    if (binding == TextBinding::untilStep && index > 0) {
        // Growing the vector moves the byte arrays but not their heap data, so earlier parameters'
        // pointers stay valid.
        if (m_texts.size() < size_t(index))
            m_texts.resize(size_t(index));
        // The buffer is rewritten before SQLite is asked to bind, so the statement must have been
        // reset; bindAll does that.
        QByteArray &buffer = m_texts[size_t(index) - 1];
        // A UTF-16 unit needs at most 3 bytes, and a pair needs 4 for its two units. One accented
        // letter and one emoji are 3 units: room for 10 bytes, 6 used. The extra byte gives empty
        // text a real address, so that it is not bound as null.
        const qsizetype room = valid.size() * 3 + 1;
        // Buffers only grow, and at least double: from 10 bytes, a need of 13 gives 20. Repeated
        // binds thus soon stop allocating.
        if (buffer.size() < room)
            buffer.resize(std::max(room, 2 * buffer.size()));
        const char *end = encoder.appendToBuffer(buffer.data(), valid);
        // SQLite reads the buffer at each step until this index is bound again.
        check(sqlite3_bind_text64(m_stmt, index, buffer.constData(), sqlite3_uint64(end - buffer.constData()),
                                  SQLITE_STATIC, SQLITE_UTF8));
        return;
    }
    // Allocated with SQLite's allocator because sqlite3_free releases it. Without memory, check
    // throws before the pointer is used.
    auto *utf8 = static_cast<char *>(sqlite3_malloc64(sqlite3_uint64(valid.size()) * 3 + 1));
    if (!utf8)
        check(SQLITE_NOMEM);
    const char *end = encoder.appendToBuffer(utf8, valid);
    // Freed by SQLite, also when the bind fails.
    check(sqlite3_bind_text64(m_stmt, index, utf8, sqlite3_uint64(end - utf8), sqlite3_free, SQLITE_UTF8));
}

// The bytes go in as they are and must already be UTF-8. SQLite copies them, so the caller may
// change the array at once. A null array binds empty text, not null.
void DbStatement::bindUtf8(int index, const QByteArray &text)
{
    check(sqlite3_bind_text(m_stmt, index, text.isNull() ? "" : text.constData(), int(text.size()), SQLITE_TRANSIENT));
}

void DbStatement::bindBlob(int index, const void *data, qsizetype size)
{
    // A null pointer would bind null; an empty blob stays a blob.
    check(sqlite3_bind_blob(m_stmt, index, size ? data : "", int(size), SQLITE_TRANSIENT));
}

void DbStatement::bind(int index, const DbValue &value, TextBinding binding)
{
    switch (value.index()) {
    case 0: bindNull(index); break;
    case 1: bind(index, std::get<qint64>(value)); break;
    case 2: bind(index, std::get<double>(value)); break;
    default: bind(index, std::get<QString>(value), binding); break;
    }
}

void DbStatement::bindAll(const std::vector<DbValue> &values, TextBinding binding)
{
    // SQLite refuses to bind to a statement that is still running.
    reset();
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    // Bindings survive a reset, so with too few values a parameter would silently keep the one
    // from the last run.
    if (int(values.size()) != expected) {
        throw DatabaseError(QStringLiteral("The statement takes %1 values, %2 given.")
                                .arg(expected)
                                .arg(values.size()),
                            SQLITE_RANGE);
    }
    for (size_t i = 0; i < values.size(); ++i)
        bind(int(i) + 1, values[i], binding);
}

// True means a row is ready to read, false that the statement has finished. After an error the
// statement is already reset when the exception leaves.
bool DbStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement's error is reported by the connection; reset clears the statement.
    const QString message = errorText(m_connection->handle(), rc);
    sqlite3_reset(m_stmt);
    raise(m_connection->path(), message, rc);
}

void DbStatement::reset()
{
    // The result of reset repeats the last step's error, which step already reported.
    sqlite3_reset(m_stmt);
}

int DbStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

DbValue DbStatement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_stmt, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, index);
    case SQLITE_NULL:
        return DbValue{};
    default: {
        // Blobs land here too and are decoded as UTF-8, so binary columns must be read through the
        // raw handle. The text is fetched before its length, so that the length is that of the
        // UTF-8 form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, index));
    }
    }
}

DbRow DbStatement::row() const
{
    const int n = columnCount();
    // The names are read once and shared by the rows of this statement; a different column count
    // makes a new list, and earlier rows keep theirs.
    if (!m_columns || m_columns->size() != n) {
        QStringList names;
        names.reserve(n);
        for (int i = 0; i < n; ++i)
            names.append(QString::fromUtf8(sqlite3_column_name(m_stmt, i)));
        m_columns = std::make_shared<const QStringList>(names);
    }
    std::vector<DbValue> values;
    values.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        values.push_back(column(i));
    return DbRow(m_columns, std::move(values));
}

qint64 DbStatement::execute(const std::vector<DbValue> &values)
{
    bindAll(values);
    // The difference of the running totals also counts rows changed by triggers, and it is 0 for a
    // statement that only reads. From 40 to 43, the result is 3.
    const qint64 before = m_connection->totalChanges();
    // Stepping to the end matters even if rows come back, since the statement may not have
    // finished its work before.
    while (step()) {
    }
    const qint64 changed = m_connection->totalChanges() - before;
    reset();
    return changed;
}

std::vector<DbRow> DbStatement::query(const std::vector<DbValue> &values)
{
    bindAll(values);
    std::vector<DbRow> rows;
    while (step())
        rows.push_back(row());
    reset();
    return rows;
}

std::optional<DbRow> DbStatement::queryOne(const std::vector<DbValue> &values)
{
    bindAll(values);
    std::optional<DbRow> result;
    if (step())
        result = row();
    // Rows after the first are never fetched. Without the reset the statement would stay open and
    // keep its read lock.
    reset();
    return result;
}

// ---- DbConnection ----

DbConnection::DbConnection(const QString &path) : m_path(path)
{
    const QByteArray utf8 = path.toUtf8();
    // NOMUTEX leaves out SQLite's own locking, so two threads must not use one connection at the
    // same time.
    const int rc = sqlite3_open_v2(utf8.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still leaves a handle. Message and code are read from it before it
        // is closed, and it has to be closed here because the destructor will not run.
        const QString message = errorText(m_db, rc);
        const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        raise(m_path, message, code);
    }
    sqlite3_extended_result_codes(m_db, 1);
    OpenConnections &open = openConnections();
    std::lock_guard lock(open.mutex);
    // Counted only after a successful open, which matches the destructor: it runs only for
    // connections that got this far.
    ++open.byPath[m_path];
}

DbConnection::~DbConnection()
{
    // Drops the cache's share of the statements while the connection is still open; one held
    // elsewhere lives on.
    m_statements.clear();
    // Statements are owned by their holders; close_v2 waits for the last one to finish.
    sqlite3_close_v2(m_db);
    OpenConnections &open = openConnections();
    std::lock_guard lock(open.mutex);
    // Lowered after the close call, so openCount does not report zero before this connection has
    // asked to close.
    if (--open.byPath[m_path] <= 0)
        open.byPath.remove(m_path);
}

int DbConnection::openCount(const QString &path)
{
    // Paths are compared as text, so ask with the same spelling the connection was opened with. An
    // unknown path gives 0.
    OpenConnections &open = openConnections();
    std::lock_guard lock(open.mutex);
    return open.byPath.value(path);
}

void DbConnection::fail(int rc) const
{
    raise(m_path, errorText(m_db, rc), rc);
}

void DbConnection::check(int rc) const
{
    // Row and done are results, not errors, so the code of a step can be passed here as well.
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(rc);
}

// Takes several statements separated by semicolons, binds nothing and drops any rows. If one
// fails, the earlier ones stay in effect unless a transaction surrounds them.
void DbConnection::exec(const QString &sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : errorText(m_db, rc);
        // SQLite allocated the message, and raise does not return, so it is copied and freed
        // first.
        sqlite3_free(message);
        raise(m_path, text, sqlite3_extended_errcode(m_db));
    }
}

qint64 DbConnection::execute(const QString &sql, const std::vector<DbValue> &values)
{
    // The statement is a temporary, prepared for this call and finalized after it; cachedStatement
    // is there for SQL that is run repeatedly.
    return prepare(sql).execute(values);
}

std::vector<DbRow> DbConnection::query(const QString &sql, const std::vector<DbValue> &values)
{
    return prepare(sql).query(values);
}

std::optional<DbRow> DbConnection::queryOne(const QString &sql, const std::vector<DbValue> &values)
{
    return prepare(sql).queryOne(values);
}

std::optional<qint64> DbConnection::queryInteger(const QString &sql, const std::vector<DbValue> &values)
{
    const std::optional<DbRow> row = queryOne(sql, values);
    // No row and a null value look the same to the caller: MAX over an empty table gives a row
    // holding null, and nullopt here.
    if (!row || row->size() == 0)
        return std::nullopt;
    const DbValue &v = row->at(0);
    if (const auto *i = std::get_if<qint64>(&v))
        return *i;
    if (std::holds_alternative<std::monostate>(v))
        return std::nullopt;
    throw TypeError(QStringLiteral("Expected an integer result."));
}

// The same SQL gives the same statement object, so one user must be done with it before another
// binds or steps it.
std::shared_ptr<DbStatement> DbConnection::cachedStatement(const QString &sql)
{
    auto found = m_statements.constFind(sql);
    if (found != m_statements.constEnd())
        return found.value();
    auto statement = std::make_shared<DbStatement>(*this, sql);
    // A full cache is emptied as a whole. Statements in use survive through their shared pointers.
    // Preparing comes before this, so SQL that fails to prepare leaves the cache as it was.
    if (m_statements.size() >= kCachedStatements)
        m_statements.clear();
    m_statements.insert(sql, statement);
    return statement;
}

bool DbConnection::inTransaction() const
{
    // Asks SQLite instead of keeping a flag, because some errors make SQLite roll back by itself.
    return sqlite3_get_autocommit(m_db) == 0;
}

qint64 DbConnection::totalChanges() const
{
    return sqlite3_total_changes64(m_db);
}

// ---- DbTransaction ----

DbTransaction::DbTransaction(DbConnection &connection, Mode mode) : m_connection(connection)
{
    // Immediate takes the write lock now; a plain BEGIN waits until a statement needs a lock.
    // SQLite does not nest BEGIN, so a second transaction on the same connection throws.
    connection.exec(mode == Mode::immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

DbTransaction::~DbTransaction()
{
    // Calls SQLite directly because the destructor may run while an exception is passing, when
    // exec must not throw another.
    if (m_open && m_connection.inTransaction())
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void DbTransaction::commit()
{
    m_connection.exec(QStringLiteral("COMMIT"));
    // Cleared only after COMMIT succeeded; if it throws, the destructor still rolls back.
    m_open = false;
}

void DbTransaction::rollback()
{
    // Cleared first, so that the destructor does not try again if ROLLBACK throws.
    m_open = false;
    if (m_connection.inTransaction())
        m_connection.exec(QStringLiteral("ROLLBACK"));
}

} // namespace telvora

/*
 * Runs three imports (an M3U playlist, an Xtream live catalogue and an XMLTV guide) with little
 * more than a socket, hand-written scanners and prepared SQLite inserts, and returns the time and
 * row count of each. fetch pushes the body, piece by piece, into a splitter that carries an
 * unfinished record over to the next piece and hands on whole ones as views. Their fields are
 * bound and inserted before the callback returns, because the views die with it. It all runs on
 * the calling thread, inside a transaction opened before the first row and committed after the
 * last. Failures of the socket or of SQLite statements are thrown as std::runtime_error.
 */
#include "import_floor.h"

#include "catalogue/schema.h"

#include <QElapsedTimer>
#include <QUrl>

#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace telvora::bench {

namespace {

using Bytes = std::function<void(const char *, size_t)>;

// ---- the download: one GET on a plain socket, the body handed on as it arrives ----

void sendAll(int fd, const std::string &text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        // send may take only part of the text: if 60 of 100 bytes go out, the next round offers
        // the other 40 from offset 60.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, 0);
        if (n <= 0)
            throw std::runtime_error("floor: send failed");
        sent += size_t(n);
    }
}

// Undoes the chunked transfer coding a piece at a time.
class Dechunker {
public:
    // Only a reference is kept, so the callable must outlive the Dechunker.
    explicit Dechunker(const Bytes &out) : m_out(out) {}
    bool done() const { return m_state == State::done; }

    void feed(const char *p, size_t n)
    {
        size_t i = 0;
        // The state survives between calls, so a piece may end anywhere, even inside a size line.
        // Whatever follows the zero-sized chunk is ignored.
        while (i < n && m_state != State::done) {
            switch (m_state) {
            case State::size: {
                const char c = p[i++];
                if (c != '\n') {
                    m_sizeLine += c;
                    break;
                }
                // The line still has its carriage return, and perhaps a chunk extension. strtoull
                // stops at the first character that is not a hex digit, so "1a" and a carriage
                // return give 26.
                m_remaining = std::strtoull(m_sizeLine.c_str(), nullptr, 16);
                m_sizeLine.clear();
                m_state = m_remaining == 0 ? State::done : State::data;
                break;
            }
            case State::data: {
                // A chunk may span several pieces: with 26 bytes due and 10 at hand, 10 are passed
                // on and 16 stay due for the next call.
                const size_t take = std::min<size_t>(m_remaining, n - i);
                m_out(p + i, take);
                i += take;
                m_remaining -= take;
                if (m_remaining == 0)
                    m_state = State::lineEnd;
                break;
            }
            // Skips the line end that follows a chunk's data. Taken for a size line, it would read
            // as 0 and end the body after the first chunk.
            case State::lineEnd:
                if (p[i++] == '\n')
                    m_state = State::size;
                break;
            case State::done:
                break;
            }
        }
    }

private:
    enum class State { size, data, lineEnd, done };
    const Bytes &m_out;
    State m_state = State::size;
    std::string m_sizeLine;
    unsigned long long m_remaining = 0;
};

// Only the port, path and query of the address are used; the connection always goes to the
// loopback interface. `out` gets pieces of arbitrary length, valid only during the call.
void fetch(const QString &address, const Bytes &out)
{
    const QUrl url(address);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("floor: no socket");
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(quint16(url.port(80)));
    ::inet_pton(AF_INET, "127.0.0.1", &peer.sin_addr);
    try {
        if (::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) != 0)
            throw std::runtime_error("floor: connect failed");
        std::string target = url.path(QUrl::FullyEncoded).toStdString();
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toStdString();
        // Asking for the connection to be closed is what ends a body that is not chunked: the
        // server closes, and recv returns 0.
        sendAll(fd, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        std::vector<char> buffer(1 << 18);
        std::string head;
        std::string rest;
        bool inBody = false;
        bool chunked = false;
        Dechunker dechunker(out);
        // For a body that is not chunked the dechunker is never fed, so done() stays false and the
        // loop runs until the connection ends.
        while (!dechunker.done()) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n < 0)
                throw std::runtime_error("floor: receive failed");
            if (n == 0)
                break;
            const char *p = buffer.data();
            size_t size = size_t(n);
            if (!inBody) {
                // The header may arrive over several reads, so it is gathered until its blank line
                // is found.
                head.append(p, size);
                const size_t end = head.find("\r\n\r\n");
                if (end == std::string::npos)
                    continue;
                // The status follows the eight characters of "HTTP/1.1", hence offset 8.
                if (head.compare(0, 5, "HTTP/") != 0 || head.compare(8, 4, " 200") != 0)
                    throw std::runtime_error("floor: answer is not 200");
                std::string lower = head.substr(0, end);
                // Header names are case-insensitive, so the search below works on a lower-case
                // copy.
                for (char &c : lower)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                chunked = lower.find("transfer-encoding: chunked") != std::string::npos;
                inBody = true;
                // The read that completes the header may already hold the start of the body.
                // `rest` lives outside the loop body, so `p` stays valid while these bytes are
                // handed on.
                rest = head.substr(end + 4);
                p = rest.data();
                size = rest.size();
            }
            if (chunked)
                dechunker.feed(p, size);
            else
                out(p, size);
        }
    } catch (...) {
        ::close(fd);
        // `out` may throw as well as the socket code, so the descriptor is closed here for both
        // and the exception passed on.
        throw;
    }
    ::close(fd);
}

// ---- SQLite, bare ----

void must(int rc, sqlite3 *db)
{
    // Takes the codes for done and row as success too, so the same check serves open, prepare,
    // exec and step.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string("floor: ") + sqlite3_errmsg(db));
}

// Owns the connection and each statement prepared on it. Callers keep plain pointers, which are
// valid only as long as this object. Closing it with a transaction still open rolls that
// transaction back.
class Database {
public:
    Database(const QString &path, int cacheKiB)
    {
        must(sqlite3_open(path.toUtf8().constData(), &m_db), m_db);
        // The catalogue's own journal and durability, and the cache of the writer it stands for.
        exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
        // A negative cache_size is a size in KiB; a positive one would count pages.
        exec(("PRAGMA cache_size = -" + std::to_string(cacheKiB)).c_str());
    }
    ~Database()
    {
        // Statements go first, because sqlite3_close refuses to close a connection that still has
        // any.
        for (sqlite3_stmt *s : m_statements)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void exec(const char *sql) { must(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db); }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        must(sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr), m_db);
        m_statements.push_back(s);
        return s;
    }
    // For statements whose rows nobody needs. The reset makes the statement ready for its next run
    // but keeps its bindings, so callers must bind each parameter anew, nulls included.
    void step(sqlite3_stmt *s)
    {
        must(sqlite3_step(s), m_db);
        sqlite3_reset(s);
    }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

// SQLITE_STATIC means SQLite makes no copy, so the text must stay unchanged until the statement
// has been stepped. No value binds NULL.
void bindText(sqlite3_stmt *s, int i, std::optional<std::string_view> text)
{
    if (text)
        sqlite3_bind_text(s, i, text->data(), int(text->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(s, i);
}

// Lower case: ASCII in place, anything else through Unicode lower-casing.
void lowerInto(std::string_view text, std::string &out)
{
    // `text` must not point into `out`: it is read again below if a byte outside ASCII turns up,
    // and the half-lowered copy is then replaced as a whole.
    out.assign(text);
    bool ascii = true;
    for (char &c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    }
    if (!ascii)
        out = QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

// Returns a narrower view of the same bytes, so it lives only as long as they do. Text of nothing
// but blanks becomes empty.
std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Writes the channel rows and their search index. Rows go in under one fixed playlist and
// generation with positions from 0, so the database must not hold such rows yet, or the primary
// key rejects the insert.
class ChannelTable {
public:
    ChannelTable(const QString &path, int batchRows) : m_db(path, kItemWriterCacheKiB), m_batchRows(batchRows)
    {
        // The indexes exist before the first row, so their upkeep is part of each insert and of
        // the measured time.
        m_db.exec("CREATE TABLE IF NOT EXISTS channels (playlist TEXT NOT NULL, gen INTEGER NOT NULL, "
                  "pos INTEGER NOT NULL, name TEXT NOT NULL, name_lower TEXT NOT NULL, url TEXT NOT NULL, logo TEXT, "
                  "category TEXT, epg_stream_id TEXT, epg_channel_id TEXT, source TEXT, "
                  "PRIMARY KEY (playlist, gen, pos)) WITHOUT ROWID;"
                  "CREATE INDEX IF NOT EXISTS channels_by_category ON channels (playlist, gen, category, name_lower);"
                  "CREATE INDEX IF NOT EXISTS channels_by_name_category ON channels (playlist, gen, name_lower, pos, category);"
                  "CREATE INDEX IF NOT EXISTS channels_by_url ON channels (playlist, gen, url);"
                  "CREATE INDEX IF NOT EXISTS channels_by_epg ON channels (playlist, gen, epg_channel_id);"
                  "CREATE VIRTUAL TABLE IF NOT EXISTS channels_fts USING fts5(name, tokenize='trigram', detail=none)");
        m_insert = m_db.prepare("INSERT INTO channels (playlist, gen, pos, name, name_lower, url, logo, category, "
                                "epg_stream_id, epg_channel_id) VALUES ('100', 1, ?, ?, ?, ?, ?, ?, ?, ?)");
        m_search = m_db.prepare("INSERT INTO channels_fts (rowid, name) VALUES (?, ?)");
    }
    // Needed before the first add(), since a full batch commits and a commit without an open
    // transaction fails.
    void begin() { m_db.exec("BEGIN IMMEDIATE"); }
    void commit() { m_db.exec("COMMIT"); }
    qint64 rows() const { return m_pos; }

    // Reuses the two prepared statements for each channel. Absent optional values become NULL.
    // Name and url are required, and the search index gets the lower-case name.
    void add(std::string_view name, std::string_view url, std::optional<std::string_view> logo,
             std::optional<std::string_view> category, std::optional<std::string_view> streamId,
             std::optional<std::string_view> epgId)
    {
        lowerInto(name, m_lower);
        sqlite3_bind_int64(m_insert, 1, m_pos);
        bindText(m_insert, 2, name);
        bindText(m_insert, 3, m_lower);
        bindText(m_insert, 4, url);
        bindText(m_insert, 5, logo);
        bindText(m_insert, 6, category);
        bindText(m_insert, 7, streamId);
        bindText(m_insert, 8, epgId);
        m_db.step(m_insert);
        // The channels table has no rowid of its own, so the search row's id is derived from the
        // position: position 0 is search row 1.
        sqlite3_bind_int64(m_search, 1, m_pos + 1);
        bindText(m_search, 2, m_lower);
        m_db.step(m_search);
        ++m_pos;
        // With 1,000 rows to a batch, the 1,000th row commits and opens the next transaction, so
        // the caller's last commit() finds one open even if nothing follows. With 0 the whole
        // import is one transaction.
        if (m_batchRows > 0 && m_pos % m_batchRows == 0) {
            commit();
            begin();
        }
    }

private:
    Database m_db;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_search = nullptr;
    // Bound without a copy to both statements, so it must not change between the two steps. As a
    // member it also keeps its capacity from row to row.
    std::string m_lower;
    qint64 m_pos = 0;
    int m_batchRows = 0;
};

// Lines of a stream of bytes, each without its line end.
class Lines {
public:
    // The callback gets a view into the fed piece or into m_partial, so it must copy what it wants
    // to keep. A carriage return before the line end is still there.
    explicit Lines(std::function<void(std::string_view)> line) : m_line(std::move(line)) {}
    void feed(const char *p, size_t n)
    {
        size_t i = 0;
        while (i < n) {
            const char *nl = static_cast<const char *>(std::memchr(p + i, '\n', n - i));
            if (!nl) {
                m_partial.append(p + i, n - i);
                return;
            }
            const size_t length = size_t(nl - (p + i));
            // A line that lies whole in one piece is passed on without a copy. Only one cut by a
            // piece's end is put together in m_partial: "ab" and then "c" with a line end give
            // "abc".
            if (m_partial.empty()) {
                m_line(std::string_view(p + i, length));
            } else {
                m_partial.append(p + i, length);
                m_line(m_partial);
                m_partial.clear();
            }
            i += length + 1;
        }
    }
    // Hands on a last line that has no line end. Call it once, after the last feed().
    void finish()
    {
        if (!m_partial.empty())
            m_line(m_partial);
    }

private:
    std::function<void(std::string_view)> m_line;
    std::string m_partial;
};

// The key carries its equals sign and opening quote, so the value starts right behind it and runs
// to the next quote. An empty value gives an empty view; none means that the key or the closing
// quote is missing.
std::optional<std::string_view> quotedAfter(std::string_view line, std::string_view key)
{
    const size_t at = line.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const size_t from = at + key.size();
    const size_t end = line.find('"', from);
    if (end == std::string_view::npos)
        return std::nullopt;
    return line.substr(from, end - from);
}

// ---- JSON: the objects directly inside the answer's array, their fields flat ----

void appendUtf8(std::string &out, quint32 code)
{
    // The lead byte tells the length and each further byte carries six bits: code 0xE9 becomes
    // 0xC3 0xA9.
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Needs four hex digits at `p`, in either case: setting bit 0x20 turns an 'A' into an 'a'. "00e9"
// gives 233.
quint32 hex4(const char *p)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        v = v * 16 + quint32(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}

// The field values of one object that matter; a string is unescaped, anything else kept as
// written (null is no value).
using Fields = std::unordered_map<std::string, std::string>;

// Walks one complete object, as JsonObjects hands it on, from just after its opening brace.
// `fields` is cleared first, so views into its former values are dead after this call.
void readObject(std::string_view o, const std::vector<std::string_view> &wanted, Fields &fields)
{
    fields.clear();
    size_t i = 1;
    const auto skipBlanks = [&] {
        // Commas count as blanks here, so the loop below needs no step of its own between members.
        while (i < o.size() && (o[i] == ' ' || o[i] == '\t' || o[i] == '\r' || o[i] == '\n' || o[i] == ','))
            ++i;
    };
    // Starts at the opening quote and leaves `i` after the closing one. With a null `out` the
    // string is only skipped, which spares copying values nobody asked for.
    const auto readString = [&](std::string *out) {
        ++i; // the opening quote
        while (i < o.size() && o[i] != '"') {
            if (o[i] != '\\') {
                const size_t run = i;
                while (i < o.size() && o[i] != '"' && o[i] != '\\')
                    ++i;
                if (out)
                    out->append(o.substr(run, i - run));
                continue;
            }
            const char e = o[i + 1];
            i += 2;
            if (!out) {
                if (e == 'u')
                    i += 4;
                continue;
            }
            switch (e) {
            case 'n': *out += '\n'; break;
            case 't': *out += '\t'; break;
            case 'r': *out += '\r'; break;
            case 'b': *out += '\b'; break;
            case 'f': *out += '\f'; break;
            case 'u': {
                quint32 code = hex4(o.data() + i);
                i += 4;
                // A character beyond 0xFFFF is written as two escapes, which must be joined before
                // encoding: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
                if (code >= 0xD800 && code < 0xDC00 && o.substr(i, 2) == "\\u") {
                    code = 0x10000 + ((code - 0xD800) << 10) + (hex4(o.data() + i + 2) - 0xDC00);
                    i += 6;
                }
                appendUtf8(*out, code);
                break;
            }
            default: *out += e; break;
            }
        }
        ++i; // the closing quote
    };
    std::string key;
    while (true) {
        skipBlanks();
        if (i >= o.size() || o[i] == '}')
            return;
        key.clear();
        readString(&key);
        while (i < o.size() && o[i] != ':')
            ++i;
        ++i;
        while (i < o.size() && (o[i] == ' ' || o[i] == '\t' || o[i] == '\r' || o[i] == '\n'))
            ++i;
        bool want = false;
        for (std::string_view w : wanted)
            want = want || w == key;
        if (o[i] == '"') {
            readString(want ? &fields[key] : nullptr);
        } else if (o[i] == '{' || o[i] == '[') {
            // Nested values are skipped even under a wanted key. Brackets inside strings must not
            // count, and a backslash takes the next character with it, so an escaped quote does
            // not end the string.
            int depth = 0;
            bool inString = false;
            for (; i < o.size(); ++i) {
                const char c = o[i];
                if (inString) {
                    if (c == '\\')
                        ++i;
                    else if (c == '"')
                        inString = false;
                } else if (c == '"') {
                    inString = true;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if ((c == '}' || c == ']') && --depth == 0) {
                    ++i;
                    break;
                }
            }
        } else {
            const size_t from = i;
            while (i < o.size() && o[i] != ',' && o[i] != '}' && o[i] != ' ' && o[i] != '\n')
                ++i;
            const std::string_view token = o.substr(from, i - from);
            // A number is kept as its text, so a category id written as 1 and one written as "1"
            // end up equal. For null the key is left out, the same as if it were missing.
            if (want && token != "null")
                fields[key] = std::string(token);
        }
    }
}

// Hands on each object of the top-level array, whole, however the bytes are cut.
class JsonObjects {
public:
    explicit JsonObjects(std::function<void(std::string_view)> object) : m_object(std::move(object)) {}
    void feed(const char *p, size_t n)
    {
        m_carry.append(p, n);
        // Scanning goes on where the last call stopped, so no byte is examined twice, however many
        // pieces an object spans.
        for (size_t i = m_scan; i < m_carry.size(); ++i) {
            const char c = m_carry[i];
            if (m_inString) {
                // Inside a string only its end matters: an escaped quote does not end it.
                m_inString = m_escape || c != '"';
                // Must come after the line above, which needs the old value. Of two backslashes
                // the second clears the flag, so a quote right after them does end the string.
                m_escape = !m_escape && c == '\\';
            } else if (c == '"') {
                m_inString = true;
            } else if (c == '{' || c == '[') {
                // The array is depth 1, so a brace that reaches depth 2 opens an entry. Deeper
                // ones belong to that entry's own values.
                if (++m_depth == 2 && c == '{')
                    m_start = i;
            } else if (c == '}' || c == ']') {
                // Compares the depth before lowering it. The view points into m_carry and is valid
                // only during the callback.
                if (m_depth-- == 2 && c == '}' && m_start != std::string::npos) {
                    m_object(std::string_view(m_carry).substr(m_start, i - m_start + 1));
                    m_start = std::string::npos;
                }
            }
        }
        // Only the object still open is kept.
        const size_t keep = m_start == std::string::npos ? m_carry.size() : m_start;
        // With 100 bytes held and an object open at 60, the first 60 go, the object then starts at
        // 0 and the next scan at 40.
        m_carry.erase(0, keep);
        if (m_start != std::string::npos)
            m_start = 0;
        m_scan = m_carry.size();
    }

private:
    std::function<void(std::string_view)> m_object;
    std::string m_carry;
    size_t m_scan = 0;
    size_t m_start = std::string::npos;
    int m_depth = 0;
    bool m_inString = false;
    bool m_escape = false;
};

// A missing value and a blank one both give none, so callers need one fallback for both. The view
// points into `fields` and lasts until the next readObject.
std::optional<std::string_view> nonEmpty(const Fields &fields, const std::string &key)
{
    const auto found = fields.find(key);
    if (found == fields.end())
        return std::nullopt;
    const std::string_view value = trimmed(found->second);
    return value.empty() ? std::nullopt : std::optional<std::string_view>(value);
}

double secondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// ---- the guide ----

// "YYYYMMDDhhmmss +hhmm" in microseconds; none unless the fourteen digits are there.
std::optional<qint64> xmltvMicros(std::string_view t)
{
    // A time without an offset is taken as UTC. With "+0130" the local time is 90 minutes ahead,
    // so 12:00 becomes 10:30; a minus sign adds instead.
    if (t.size() < 14)
        return std::nullopt;
    int v[14];
    for (int i = 0; i < 14; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        v[i] = t[i] - '0';
    }
    const auto two = [&](int at) { return v[at] * 10 + v[at + 1]; };
    const std::chrono::sys_days day{std::chrono::year(v[0] * 1000 + v[1] * 100 + two(2)) /
                                    std::chrono::month(unsigned(two(4))) / std::chrono::day(unsigned(two(6)))};
    qint64 seconds = qint64(day.time_since_epoch().count()) * 86400 + two(8) * 3600 + two(10) * 60 + two(12);
    if (t.size() >= 20 && (t[15] == '+' || t[15] == '-')) {
        const qint64 offset = ((t[16] - '0') * 10 + (t[17] - '0')) * 60 + (t[18] - '0') * 10 + (t[19] - '0');
        seconds -= (t[15] == '-' ? -offset : offset) * 60;
    }
    return seconds * 1'000'000;
}

std::optional<std::string_view> attributeOf(std::string_view tag, std::string_view key)
{
    for (size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
        // The key must stand at the start or after a space; otherwise start= would also match the
        // tail of pdc-start=.
        if (at > 0 && tag[at - 1] != ' ')
            continue;
        const size_t from = at + key.size();
        const size_t end = tag.find('"', from);
        if (end == std::string_view::npos)
            return std::nullopt;
        return tag.substr(from, end - from);
    }
    return std::nullopt;
}

// Knows the five predefined entities. Any other ampersand, that of a numeric reference for
// instance, is copied as it stands, with the text after it.
void decodeEntities(std::string_view text, std::string &out)
{
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        static constexpr std::pair<std::string_view, char> names[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        i = amp + 1;
        char replaced = '&';
        for (const auto &[name, c] : names) {
            if (text.substr(amp, name.size()) == name) {
                replaced = c;
                // Goes on after the entity, so the decoded character is not looked at again: an
                // escaped ampersand followed by "lt;" stays text and does not become a less-than
                // sign.
                i = amp + name.size();
                break;
            }
        }
        out += replaced;
    }
}

// Splits the XML into programme elements by plain text search and inserts those that overlap the
// window. Both window bounds are in microseconds, as xmltvMicros returns them.
class GuideFloor {
public:
    GuideFloor(const QString &path, qint64 windowStart, qint64 windowEnd)
        : m_db(path, kWriterCacheKiB), m_windowStart(windowStart), m_windowEnd(windowEnd)
    {
        m_db.exec("CREATE TABLE IF NOT EXISTS programs (playlist TEXT NOT NULL, gen INTEGER NOT NULL, "
                  "channel TEXT NOT NULL, start INTEGER NOT NULL, stop INTEGER NOT NULL, title TEXT NOT NULL, "
                  "title_lower TEXT NOT NULL);"
                  "CREATE INDEX IF NOT EXISTS programs_by_time ON programs (playlist, gen, stop, start);"
                  "CREATE INDEX IF NOT EXISTS programs_by_channel ON programs (playlist, gen, channel, start);"
                  "CREATE INDEX IF NOT EXISTS programs_by_start ON programs (playlist, gen, start)");
        m_insert = m_db.prepare("INSERT INTO programs (playlist, gen, channel, start, stop, title, title_lower) "
                                "VALUES ('100', 1, ?, ?, ?, ?, ?)");
    }
    void begin() { m_db.exec("BEGIN IMMEDIATE"); }
    void commit() { m_db.exec("COMMIT"); }
    qint64 rows() const { return m_rows; }

    void feed(const char *p, size_t n)
    {
        static constexpr std::string_view open = "<programme";
        static constexpr std::string_view close = "</programme>";
        m_carry.append(p, n);
        const char *text = m_carry.data();
        const size_t size = m_carry.size();
        size_t at = 0;
        size_t keep = 0;
        for (;;) {
            const void *s = memmem(text + at, size - at, open.data(), open.size());
            if (!s) {
                // The piece may end inside the opening tag's name, so the last 10 bytes, the
                // length of that name with its bracket, stay for the next call. The max keeps text
                // already handled from being kept again.
                keep = std::max(at, size >= open.size() ? size - open.size() : 0);
                break;
            }
            const size_t start = size_t(static_cast<const char *>(s) - text);
            const void *e = memmem(text + start, size - start, close.data(), close.size());
            if (!e) {
                // An element without its end yet is kept from its start, and the next call
                // searches it again from there.
                keep = start;
                break;
            }
            const size_t end = size_t(static_cast<const char *>(e) - text);
            element(std::string_view(text + start, end - start));
            at = end + close.size();
        }
        m_carry.erase(0, keep);
    }

private:
    void element(std::string_view element)
    {
        const size_t tagEnd = element.find('>');
        if (tagEnd == std::string_view::npos)
            return;
        const std::string_view tag = element.substr(0, tagEnd);
        const std::optional<qint64> start = xmltvMicros(attributeOf(tag, "start=\"").value_or(""));
        const std::optional<qint64> stop = xmltvMicros(attributeOf(tag, "stop=\"").value_or(""));
        // Only an overlap counts: with a window from 100 to 200, a programme from 50 to 100 or one
        // starting at 200 is left out, and one from 50 to 101 is kept. A missing time reads as
        // empty text and drops the programme too.
        if (!start || !stop || *start >= m_windowEnd || *stop <= m_windowStart)
            return;
        const std::optional<std::string_view> channel = attributeOf(tag, "channel=\"");
        if (!channel)
            return;
        const size_t titleTag = element.find("<title", tagEnd);
        // Each search that fails passes npos on to the next, so the one test below covers a
        // missing tag, bracket or end tag. Only the first title is used.
        const size_t titleStart = titleTag == std::string_view::npos ? titleTag : element.find('>', titleTag);
        const size_t titleEnd = titleStart == std::string_view::npos ? titleStart : element.find("</title>", titleStart);
        if (titleEnd == std::string_view::npos)
            return;
        decodeEntities(trimmed(element.substr(titleStart + 1, titleEnd - titleStart - 1)), m_title);
        if (m_title.empty())
            return;
        lowerInto(m_title, m_lower);
        bindText(m_insert, 1, *channel);
        // The table holds milliseconds, while the window test works in microseconds.
        sqlite3_bind_int64(m_insert, 2, *start / 1000);
        sqlite3_bind_int64(m_insert, 3, *stop / 1000);
        bindText(m_insert, 4, m_title);
        bindText(m_insert, 5, m_lower);
        m_db.step(m_insert);
        ++m_rows;
    }

    Database m_db;
    qint64 m_windowStart;
    qint64 m_windowEnd;
    sqlite3_stmt *m_insert = nullptr;
    std::string m_carry;
    std::string m_title;
    std::string m_lower;
    qint64 m_rows = 0;
};

} // namespace

// The tables are created before the timer starts, so the time covers download, parsing, inserts
// and the last commit. If anything throws, the rows of the batch still open are rolled back.
FloorRun m3uImportFloor(const QString &dbPath, const QString &url, int batchRows)
{
    ChannelTable table(dbPath, batchRows);
    QElapsedTimer timer;
    timer.start();
    table.begin();
    std::optional<std::string_view> logo;
    std::optional<std::string_view> group;
    std::optional<std::string_view> title;
    std::string held; // the "#EXTINF" line the pending values point into
    Lines lines([&](std::string_view raw) {
        const std::string_view line = trimmed(raw);
        if (line.empty())
            return;
        if (line.substr(0, 7) == "#EXTINF") {
            // The line has to be copied, since `raw` dies with this callback while its values wait
            // for the address line that follows. The views are taken from the copy, not from
            // `line`.
            held.assign(line);
            const std::string_view extinf = held;
            logo = quotedAfter(extinf, "tvg-logo=\"");
            group = quotedAfter(extinf, "group-title=\"");
            const size_t comma = extinf.find(',');
            title = comma == std::string_view::npos ? std::string_view("Unnamed") : trimmed(extinf.substr(comma + 1));
            return;
        }
        if (line.front() == '#')
            return;
        // An address without an #EXTINF line before it takes the address itself as its name.
        table.add(title ? *title : line, line, logo, group, std::nullopt, std::nullopt);
        // Cleared so that the next address cannot inherit these values, which would also point
        // into an overwritten `held`.
        logo = group = title = std::nullopt;
    });
    fetch(url, [&](const char *p, size_t n) { lines.feed(p, n); });
    // Must come before the commit: the last address may have no line end and is added only here.
    lines.finish();
    table.commit();
    return {secondsSince(timer), table.rows()};
}

// `server` must end in a slash, since paths are appended directly. Categories are fetched first,
// because each stream has only a category id and its name is looked up while the row is written.
FloorRun xtreamLiveImportFloor(const QString &dbPath, const QString &server, const QString &user,
                               const QString &password, int batchRows)
{
    ChannelTable table(dbPath, batchRows);
    QElapsedTimer timer;
    timer.start();
    const QString api = server + QStringLiteral("player_api.php?username=") + user + QStringLiteral("&password=") +
                        password + QStringLiteral("&action=");
    Fields fields;
    std::unordered_map<std::string, std::string> categories;
    static const std::vector<std::string_view> categoryKeys = {"category_id", "category_name"};
    JsonObjects categoryObjects([&](std::string_view o) {
        readObject(o, categoryKeys, fields);
        const auto id = fields.find("category_id");
        const auto name = fields.find("category_name");
        if (id != fields.end() && name != fields.end())
            categories[id->second] = name->second;
    });
    fetch(api + QStringLiteral("get_live_categories"), [&](const char *p, size_t n) { categoryObjects.feed(p, n); });

    const std::string streamBase = (server + QStringLiteral("live/") + user + QLatin1Char('/') + password +
                                    QLatin1Char('/')).toStdString();
    static const std::vector<std::string_view> streamKeys = {"name",        "stream_id",      "stream_icon",
                                                             "category_id", "epg_channel_id", "container_extension"};
    std::string url;
    table.begin();
    JsonObjects streams([&](std::string_view o) {
        readObject(o, streamKeys, fields);
        const std::optional<std::string_view> id = nonEmpty(fields, "stream_id");
        // A stream without an id has no address to build, so it is skipped and takes up no
        // position.
        if (!id)
            return;
        url = streamBase;
        url += *id;
        url += '.';
        url += nonEmpty(fields, "container_extension").value_or("ts");
        std::optional<std::string_view> category;
        // An unknown category id leaves the category NULL but keeps the channel. The view into the
        // map stays valid, as the map no longer changes once the streams are read.
        if (const auto c = fields.find("category_id"); c != fields.end()) {
            if (const auto name = categories.find(c->second); name != categories.end())
                category = name->second;
        }
        table.add(nonEmpty(fields, "name").value_or("Unnamed"), url, nonEmpty(fields, "stream_icon"), category, id,
                  nonEmpty(fields, "epg_channel_id"));
    });
    fetch(api + QStringLiteral("get_live_streams"), [&](const char *p, size_t n) { streams.feed(p, n); });
    table.commit();
    return {secondsSince(timer), table.rows()};
}

// The window is in microseconds since the epoch. The row count covers only programmes that were
// inserted, not all that were read.
FloorRun guideImportFloor(const QString &dbPath, const QString &url, qint64 windowStart, qint64 windowEnd)
{
    GuideFloor guide(dbPath, windowStart, windowEnd);
    QElapsedTimer timer;
    timer.start();
    guide.begin();
    fetch(url, [&](const char *p, size_t n) { guide.feed(p, n); });
    guide.commit();
    return {secondsSince(timer), guide.rows()};
}

} // namespace telvora::bench

/*
 * Turns a ranking context into two SQL functions on a connection, so that a statement can sort by
 * category position and usage score. Registration first compiles the context into hashes keyed by
 * UTF-8 bytes. Both functions then share that one copy through reference-counted holds, which
 * SQLite keeps as their user data and passes back on every call. The callbacks only read it, and
 * it is freed once the last hold is released.
 */
#include "catalogue/ranking.h"

#include <sqlite3.h>

namespace telvora {

namespace {

// The context with its keys as UTF-8 bytes, so that a row's argument is looked up without
// decoding it (a scan may call the functions for every row of a generation).
struct CompiledRanking {
    QHash<QByteArray, qint64> rank;
    qint64 count = 0;
    QHash<QByteArray, double> usage;
};

// Each registration holds its own reference, so replacing one function never frees the other's.
using RankingHold = std::shared_ptr<const CompiledRanking>;

const CompiledRanking *rankingOf(sqlite3_context *context)
{
    return static_cast<const RankingHold *>(sqlite3_user_data(context))->get();
}

// The result is a view without a copy: it is valid only while SQLite keeps the argument's text, so
// it may serve a lookup within the call but must not be stored. The text is fetched before the
// length, because that call may convert the value and so settle how many bytes there are.
QByteArray argumentBytes(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QByteArray::fromRawData(text ? text : "", sqlite3_value_bytes(value));
}

void rankFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const CompiledRanking *ranking = rankingOf(context);
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_int64(context, ranking->count);
        return;
    case SQLITE_TEXT: {
        const QByteArray name = argumentBytes(argv[0]);
        if (name.isEmpty()) {
            sqlite3_result_int64(context, ranking->count);
            return;
        }
        const auto found = ranking->rank.constFind(name);
        // With a count of 12, a name ranked 4 gives 4, null or empty text gives 12 and an unlisted
        // name gives 13. Ascending order thus puts rows without a category after the ranked ones
        // and unknown categories last.
        sqlite3_result_int64(context, found != ranking->rank.cend() ? *found : ranking->count + 1);
        return;
    }
    default:
        sqlite3_result_error(context, "telvora_rank: the category must be text or null", -1);
    }
}

void usageFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const CompiledRanking *ranking = rankingOf(context);
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_error(context, "telvora_usage: the key must be text", -1);
        return;
    }
    sqlite3_result_double(context, ranking->usage.value(argumentBytes(argv[0]), 0.0));
}

void releaseRanking(void *hold)
{
    delete static_cast<RankingHold *>(hold);
}

void registerOne(DbConnection &connection, const char *name, void (*function)(sqlite3_context *, int, sqlite3_value **),
                 const RankingHold &ranking)
{
    // The destructor runs on failure too, and when a later registration replaces this one.
    const int rc = sqlite3_create_function_v2(connection.handle(), name, 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, new RankingHold(ranking),
                                              function, nullptr, nullptr, releaseRanking);
    connection.check(rc);
}

RankingHold compile(const RankingContext &context)
{
    auto compiled = std::make_shared<CompiledRanking>();
    compiled->count = context.categoryCount;
    compiled->rank.reserve(context.categoryRank.size());
    for (auto it = context.categoryRank.cbegin(); it != context.categoryRank.cend(); ++it)
        compiled->rank.insert(it.key().toUtf8(), it.value());
    compiled->usage.reserve(context.usage.size());
    for (auto it = context.usage.cbegin(); it != context.usage.cend(); ++it)
        compiled->usage.insert(it.key().toUtf8(), it.value());
    return compiled;
}

} // namespace

void registerRankingFunctions(DbConnection &connection, const RankingContextPtr &ranking)
{
    // A null context acts as an empty one: every non-empty name then ranks 1, null or empty text
    // ranks 0, and every usage score is 0.0.
    const RankingContext none;
    const RankingContext &context = ranking ? *ranking : none;
    const RankingHold compiled = compile(context);
    registerOne(connection, "telvora_rank", rankFunction, compiled);
    registerOne(connection, "telvora_usage", usageFunction, compiled);
}

} // namespace telvora

/*
 * Compares strings, database values and key tuples in memory in the order SQLite sorts them.
 * compareKeyTuples goes column by column through compareDbValues, which ranks the storage classes
 * first and leaves two texts to compareCodePoints. Callers may rely on the sign of a result, not
 * on its size.
 */
#include "catalogue/key_order.h"

namespace telvora {

namespace {

// Moves surrogates above U+E000-U+FFFF so that unit order becomes code point order.
char16_t codePointRank(char16_t unit)
{
    // U+E000 to U+FFFF drop to 0xD800-0xF7FF and surrogates rise to 0xF800-0xFFFF, so U+1F600,
    // which starts with the unit 0xD83D, sorts after U+FFFD.
    if (unit >= 0xD800)
        return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
    return unit;
}

int sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

} // namespace

int compareCodePoints(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = pa[i].unicode();
        const char16_t ub = pb[i].unicode();
        if (ua != ub)
            return int(codePointRank(ua)) - int(codePointRank(ub));
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareDbValues(const DbValue &a, const DbValue &b)
{
    // Storage classes in SQLite's order: NULL, numeric, text.
    auto rank = [](const DbValue &v) { return v.index() == 0 ? 0 : (v.index() == 3 ? 2 : 1); };
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb)
        return ra - rb;
    if (ra == 0)
        return 0;
    if (ra == 2)
        return compareCodePoints(std::get<QString>(a), std::get<QString>(b));
    // Two integers are compared as such, since a double cannot tell 2^53 from 2^53 + 1.
    if (a.index() == 1 && b.index() == 1) {
        const qint64 x = std::get<qint64>(a);
        const qint64 y = std::get<qint64>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    auto real = [](const DbValue &v) { return v.index() == 1 ? double(std::get<qint64>(v)) : std::get<double>(v); };
    return sign(real(a) - real(b));
}

int compareKeyTuples(const std::vector<OrderColumn> &order, const std::vector<DbValue> &a,
                     const std::vector<DbValue> &b)
{
    for (size_t i = 0; i < order.size(); ++i) {
        // A tuple shorter than the order reads as NULL in its missing columns.
        const DbValue &x = i < a.size() ? a[i] : DbValue{};
        const DbValue &y = i < b.size() ? b[i] : DbValue{};
        const int c = compareDbValues(x, y);
        if (c != 0)
            return order[i].descending ? -c : c;
    }
    return 0;
}

} // namespace telvora

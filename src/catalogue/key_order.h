#pragma once
// Comparisons that agree with SQLite's ordering, so that what the code decides about an order
// matches what the database returns: texts by code point (the BINARY collation compares UTF-8
// bytes, which is code point order, not UTF-16 unit order), NULL before numbers before texts.

#include "catalogue/sqlite_db.h"

#include <QString>

#include <vector>

namespace telvora {

// <0, 0, >0 as a comes before, with or after b in code point order.
int compareCodePoints(const QString &a, const QString &b);

// SQLite's order of two values: NULL first, then numbers by value, then texts by code point.
int compareDbValues(const DbValue &a, const DbValue &b);

// One column of an order: its name and whether it runs descending.
struct OrderColumn {
    QString name;
    bool descending = false;
    bool operator==(const OrderColumn &) const = default;
};

// Two key tuples of one order (one value per column): column by column, a descending column
// inverted. NULL sorts first in an ascending column and last in a descending one.
int compareKeyTuples(const std::vector<OrderColumn> &order, const std::vector<DbValue> &a,
                     const std::vector<DbValue> &b);

} // namespace telvora

#pragma once
// A kind's holder as the category order screen sees it: it keeps the pinned prefix of what it
// is given (nothing when it has no playlist key) and shows the names in the resulting order.

#include "library/category_order.h"
#include "library/category_order_source.h"

namespace telvora::test {

class FakeOrderSource final : public CategoryOrderSource {
public:
    QStringList names{"A", "B", "C", "D", "E"};
    QStringList pinned;
    QList<QStringList> saves;
    bool hasKey = true;

    QStringList orderedCategories() const override { return orderCategories(names, {}, pinned); }
    bool hasStoredOrder() const override { return !pinned.isEmpty(); }
    void saveCategoryOrder(const QStringList &order) override
    {
        saves.append(order);
        if (!hasKey)
            return;
        pinned = compactCategoryOrder(order, names, {}, false);
        emit changed();
    }
    QString shown() const { return orderedCategories().join(QString()); }
};

} // namespace telvora::test

#pragma once
// The set of texts that the favorites and the controlled categories are kept in.

#include <QSet>
#include <QString>
#include <QStringList>

namespace telvora {

// A set of texts that remembers the order in which they were added.
class OrderedTextSet {
public:
    OrderedTextSet() = default;
    // Later duplicates collapse into the first occurrence.
    static OrderedTextSet fromList(const QStringList &items);

    bool contains(const QString &item) const { return m_members.contains(item); }
    const QStringList &toList() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }

    // Without the item when it is a member, else with the item added at the end.
    OrderedTextSet toggled(const QString &item) const;

    bool operator==(const OrderedTextSet &other) const { return m_items == other.m_items; }

private:
    QStringList m_items;
    QSet<QString> m_members;
};

} // namespace telvora

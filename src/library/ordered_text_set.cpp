/*
 * Keeps a list for the order and a hash set for quick lookups, so every change has to touch both.
 */
#include "library/ordered_text_set.h"

namespace telvora {

OrderedTextSet OrderedTextSet::fromList(const QStringList &items)
{
    OrderedTextSet set;
    for (const QString &item : items) {
        if (!set.m_members.contains(item)) {
            set.m_members.insert(item);
            set.m_items.append(item);
        }
    }
    return set;
}

// Toggling "b" in [a, b, c] gives [a, c]; toggling it again gives [a, c, b].
OrderedTextSet OrderedTextSet::toggled(const QString &item) const
{
    OrderedTextSet next = *this;
    if (next.m_members.remove(item))
        next.m_items.removeOne(item);
    else {
        next.m_members.insert(item);
        next.m_items.append(item);
    }
    return next;
}

} // namespace telvora

/*
 * Answers once: take() forgets the row and id even when the match fails.
 */
#include "browse/opened_item.h"

namespace telvora {

int OpenedItem::take(const std::function<QString(int)> &idAt)
{
    // The sign is tested first, so idAt is not called with -1.
    const int found = row >= 0 && idAt(row) == id ? row : -1;
    row = -1;
    id.clear();
    return found;
}

} // namespace telvora

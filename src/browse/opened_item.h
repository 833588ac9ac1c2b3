#pragma once
// The item a films or series screen or list page opened last.

#include <QString>

#include <functional>

namespace telvora {

// The item a screen opened last (played, or its details shown): back on the screen, the focus
// goes to its poster, not to the first entry, as long as the item is still at its row.
struct OpenedItem {
    int row = -1;
    QString id;
    // The row once, when the item `idAt` gives there is still this one; else -1.
    int take(const std::function<QString(int)> &idAt);
};

} // namespace telvora

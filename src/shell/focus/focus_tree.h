#pragma once
// The focus tree as this layer reads it from Qt Quick. A focus node is an item that takes part
// in the Tab chain (activeFocusOnTab: our focusable items, buttons, text fields); it can take
// focus while it is visible and enabled (both inherited from its ancestors). Focus scopes are
// the FocusScope items (pages, dialogs); item views are scopes to Qt but never pages here.

#include "shell/focus/focus_geometry.h"

#include <QPointer>
#include <QQuickItem>
#include <QRectF>

#include <optional>
#include <vector>

class QQuickWindow;

namespace telvora {

bool isFocusNode(const QQuickItem *item);
bool canTakeFocus(const QQuickItem *item);
// The item has active focus and is not a focus scope ("an item has focus").
bool isItemFocus(const QQuickItem *item);
bool isAncestorOf(const QQuickItem *ancestor, const QQuickItem *item);

// The scene rectangle, or none when it is empty or the item is not in a window.
std::optional<QRectF> focusNodeRect(const QQuickItem *item);

// The focus nodes below `root` (not `root` itself) in tree order, children of item views by
// their index. Items that are hidden or disabled (and so everything below them) are left out.
std::vector<QQuickItem *> traversalDescendants(const QQuickItem *root);
// Those of them that can take focus and have a usable rectangle, with their rectangles.
struct FocusCandidate {
    QQuickItem *item;
    QRectF rect;
};
std::vector<FocusCandidate> focusCandidates(const QQuickItem *root);

// The item a directional move from `current` picks among the candidates below `root` (not
// `current` nor its ancestors).
QQuickItem *pickMoveAmong(const QQuickItem *root, const QQuickItem *current, const QRectF &currentRect,
                          FocusDirection direction);

// Text-editing items (TextInput, TextField, TextEdit, TextArea) and what they need for keys.
QQuickItem *enclosingTextEditor(QQuickItem *item);
bool isSingleLineEditor(const QQuickItem *editor);
bool isEditableEditor(const QQuickItem *editor);

// The nearest focus scope around the item (not itself), skipping item views.
QQuickItem *enclosingPageScope(QQuickItem *item);
bool isPageScope(const QQuickItem *item);
// The nearest scrollable (Flickable, ListView, GridView) around the item.
QQuickItem *enclosingFlickable(QQuickItem *item);

// Moves an event filter from one window to the next (either may be none).
void moveWindowFilter(QObject *filter, QPointer<QQuickWindow> &current, QQuickWindow *next);

// The item loses the focus; it goes back to its scope.
void unfocus(QQuickItem *item);

} // namespace telvora

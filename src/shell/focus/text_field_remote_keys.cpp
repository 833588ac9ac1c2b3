/*
 * Moves the focus out of an editable text field on television devices when the arrows or the
 * select key are pressed. Key events that the focused field leaves unaccepted climb through its
 * parents to this item, where textFieldArrowAction decides from the caret and selection whether an
 * arrow leaves the field.
 */
#include "shell/focus/text_field_remote_keys.h"

#include "base/platform_services.h"
#include "shell/focus/focus_tree.h"
#include "shell/focus/tv_traversal_policy.h"
#include "shell/focus/tv_focusable.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace telvora {

FieldKeyAction textFieldArrowAction(int key, bool singleLine, int start, int end, int caret, int length)
{
    switch (key) {
    case Qt::Key_Up:
        return singleLine ? FieldKeyAction::moveUp : FieldKeyAction::ignore;
    case Qt::Key_Down:
        return singleLine ? FieldKeyAction::moveDown : FieldKeyAction::ignore;
    case Qt::Key_Left:
        // Left stays in the field while there is a selection to collapse or text before the caret.
        // With no selection, caret 3 is ignored and caret 0 gives moveLeft.
        if (start >= 0 && end >= 0 && (start != end || caret >= 1))
            return FieldKeyAction::ignore;
        return FieldKeyAction::moveLeft;
    case Qt::Key_Right:
        if (start < 0 || end < 0)
            return FieldKeyAction::moveRight;
        // The mirror case: in a text of length 5, caret 4 stays and caret 5 gives moveRight.
        if (start != end || caret < length)
            return FieldKeyAction::ignore;
        return FieldKeyAction::moveRight;
    default:
        return FieldKeyAction::ignore;
    }
}

TextFieldRemoteKeys::TextFieldRemoteKeys(QQuickItem *parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(false);
}

void TextFieldRemoteKeys::keyPressEvent(QKeyEvent *event)
{
    // Ignored up front, so every early return lets the key travel on to the parents.
    event->ignore();
    if (!deviceFlags().isTvDevice || !window())
        return;
    QQuickItem *focus = window()->activeFocusItem();
    QQuickItem *field = focus ? enclosingTextEditor(focus) : nullptr;
    if (!field || field != focus || !isEditableEditor(field))
        return;
    if (isSelectKey(event->key())) {
        event->accept();
        // Repeats are accepted but do nothing, so holding the key does not run through several
        // fields. If nothing lies below, the focus goes to the next item instead.
        if (!event->isAutoRepeat() && !moveFocusInDirection(field, FocusDirection::down))
            moveFocusNext(field);
        return;
    }
    const bool single = isSingleLineEditor(field);
    const auto action = textFieldArrowAction(
        event->key(), single, field->property("selectionStart").toInt(), field->property("selectionEnd").toInt(),
        field->property("cursorPosition").toInt(), field->property("length").toInt());
    if (action == FieldKeyAction::ignore)
        return;
    static constexpr FocusDirection kMoves[] = {FocusDirection::up, FocusDirection::down, FocusDirection::left,
                                                FocusDirection::right};
    // The enum order matters here: moveLeft is 3 and moveUp is 1, which gives index 2, the left
    // entry. The ignore value would give −1, hence the return above.
    moveFocusInDirection(field, kMoves[int(action) - int(FieldKeyAction::moveUp)]);
    event->accept();
}

void TextFieldRemoteKeys::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore();
}

} // namespace telvora

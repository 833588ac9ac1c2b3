#pragma once
// On television devices the arrows and OK leave a focused text field, as a remote has no other
// way out of one; the frame puts it around the navigator.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// What an arrow key does in a focused text field on a television device.
// The moves follow the order of FocusDirection.
enum class FieldKeyAction { ignore, moveUp, moveDown, moveLeft, moveRight };
// `start`, `end`: the selection (−1 when there is none); `caret`: its base offset.
FieldKeyAction textFieldArrowAction(int key, bool singleLine, int start, int end, int caret, int length);

class TextFieldRemoteKeys : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TextFieldRemoteKeys(QQuickItem *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};

} // namespace telvora

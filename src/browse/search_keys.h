#pragma once
// The search screen's own rules for QML: Left leaves the field only from the start of its text,
// the focus moves by the page's geometry, and the compact size class of the window.

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// The caret at the start: no selection and the cursor at 0, or a selection anchored at 0.
bool searchFieldLeftLeaves(int cursor, int selectionStart, int selectionEnd);

class SearchKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE bool leftLeaves(int cursor, int selectionStart, int selectionEnd) const
    {
        return searchFieldLeftLeaves(cursor, selectionStart, selectionEnd);
    }
    // The compact size class of a window that wide.
    Q_INVOKABLE bool compact(double windowWidth) const;
    // The directional move from the item (Qt.Key_Left …); true when the focus moved.
    Q_INVOKABLE bool move(QQuickItem *from, int key) const;
};

} // namespace telvora

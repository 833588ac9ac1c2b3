#pragma once
// A real tap outside a focused text field ends its editing; the frame puts it around the
// navigator.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace telvora {

class TapOutsideUnfocus : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TapOutsideUnfocus(QQuickItem *parent = nullptr);

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> m_window;
};

} // namespace telvora

#pragma once
// Tap, long press, secondary tap and the activation keys on one focusable item.

#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// Enter, keypad Enter and Select (a remote's OK).
bool isSelectKey(int key);

class FocusActionWrapper : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged)
    Q_PROPERTY(bool focused READ focused NOTIFY focusedChanged)
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
    // A click takes the focus too, so that the arrows go on in the list that was clicked.
    Q_PROPERTY(bool focusOnClick MEMBER m_focusOnClick NOTIFY focusOnClickChanged)

public:
    explicit FocusActionWrapper(QQuickItem *parent = nullptr);

    bool autofocus() const { return m_autofocus; }
    virtual void setAutofocus(bool autofocus);
    // This item is the primary focus.
    bool focused() const { return m_focused; }
    bool pressed() const { return m_pressed; }

Q_SIGNALS:
    void activate();
    void longPress();
    void secondaryTap();
    void focusChange(bool focused);
    void autofocusChanged();
    void focusedChanged();
    void pressedChanged();
    void focusOnClickChanged();

protected:
    virtual void activated() { emit activate(); }
    virtual void pointerLongPressed() { emit longPress(); }
    virtual void secondaryTapped() { emit secondaryTap(); }
    virtual void focusStateChanged() {}

    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    void updateFocused();
    void setPressed(bool pressed);

    bool m_autofocus = false;
    bool m_focused = false;
    bool m_pressed = false;
    bool m_pointerLongPressed = false;
    bool m_focusOnClick = false;
    QTimer m_pointerHold;
};

} // namespace telvora

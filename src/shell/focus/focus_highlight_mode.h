#pragma once
// Whether focus highlights show: traditional after key input, touch after pointer input. On
// television devices the mode stays traditional for the whole run.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace telvora {

class FocusHighlightMode : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FocusHighlight)
    QML_SINGLETON
    Q_PROPERTY(bool traditional READ traditional NOTIFY traditionalChanged)
    Q_PROPERTY(bool forceTraditional READ forceTraditional NOTIFY traditionalChanged)

public:
    static FocusHighlightMode &instance();
    static FocusHighlightMode *create(QQmlEngine *, QJSEngine *);

    // Feeds the mode from every input event of the application; once per run.
    static void registerGlobal();

    bool traditional() const { return m_traditional || m_force; }
    bool forceTraditional() const { return m_force; }
    void setForceTraditional(bool force);
    void setTraditional(bool traditional);

Q_SIGNALS:
    void traditionalChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusHighlightMode() = default;

    // Desktop starts in the keyboard's mode.
    bool m_traditional = true;
    bool m_force = false;
};

} // namespace telvora

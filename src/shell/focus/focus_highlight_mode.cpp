/*
 * Turns the application's input events into one shared flag that says whether focus highlights
 * show. After registerGlobal has installed the instance as an event filter, key presses switch the
 * flag on and pointer presses switch it off. A forced mode lies over that flag, and both setters
 * compare the combined value before and after a change.
 */
#include "shell/focus/focus_highlight_mode.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>

namespace telvora {

FocusHighlightMode &FocusHighlightMode::instance()
{
    static FocusHighlightMode *mode = new FocusHighlightMode;
    return *mode;
}

FocusHighlightMode *FocusHighlightMode::create(QQmlEngine *, QJSEngine *)
{
    // A QML engine may otherwise take ownership of the returned object and delete the instance
    // that C++ still uses.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void FocusHighlightMode::registerGlobal()
{
    static bool registered = false;
    // Without an application object the flag stays unset, so a later call can still install the
    // filter.
    if (registered || !QCoreApplication::instance())
        return;
    registered = true;
    QCoreApplication::instance()->installEventFilter(&instance());
}

void FocusHighlightMode::setForceTraditional(bool force)
{
    const bool before = traditional();
    m_force = force;
    if (traditional() != before || force)
        emit traditionalChanged();
}

void FocusHighlightMode::setTraditional(bool traditional)
{
    const bool before = this->traditional();
    m_traditional = traditional;
    // While the mode is forced, a pointer press changes only the stored flag and nothing is
    // signalled.
    if (this->traditional() != before)
        emit traditionalChanged();
}

bool FocusHighlightMode::eventFilter(QObject *watched, QEvent *event)
{
    // Windows only: the scene hands the same event on to its items.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        setTraditional(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setTraditional(false);
        break;
    default:
        break;
    }
    return false;
}

} // namespace telvora

// `.then` on the tasks that holder actions give to QML: the coroutine library's QML types are
// not ours to declare, so they are registered once for every engine, before any loads.

#include <QCoreApplication>

#include <qcoro/qcoroqml.h>

namespace {

void registerTaskQmlTypes()
{
    QCoro::Qml::registerTypes();
}

} // namespace

// Runs when the application object is created (or at once when it exists already).
Q_COREAPP_STARTUP_FUNCTION(registerTaskQmlTypes)

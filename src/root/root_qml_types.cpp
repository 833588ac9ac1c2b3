// The types that QML reaches through App.root, known to every engine before any loads.

#include "library/channels_holder.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <qcoro/qcoroqml.h>

namespace {

void registerRootQmlTypes()
{
    using namespace telvora;
    // `.then` on the tasks that holder actions give to QML.
    QCoro::Qml::registerTypes();
    const char *uri = "Telvora";
    const QString reason = QStringLiteral("reached through App.root");
    qmlRegisterUncreatableType<ChannelsHolder>(uri, 1, 0, "ChannelsHolder", reason);
    qmlRegisterUncreatableType<CatalogueListModel>(uri, 1, 0, "CatalogueListModel", reason);
}

} // namespace

// Runs when the application object is created (or at once when it exists already).
Q_COREAPP_STARTUP_FUNCTION(registerRootQmlTypes)

#pragma once
// Where the QML modules live. Each subsystem's module Telvora.<Subsystem> is compiled into the
// library under the engine's built-in resource import path, so every engine finds them.

#include <QString>
#include <QUrl>

namespace telvora {

// The QML file of a module, e.g. qmlModuleFile("Shell", "ConfirmDialog.qml").
QUrl qmlModuleFile(const QString &module, const QString &file);

} // namespace telvora

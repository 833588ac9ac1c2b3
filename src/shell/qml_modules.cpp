#include "shell/qml_modules.h"

namespace telvora {

QUrl qmlModuleFile(const QString &module, const QString &file)
{
    // Keep in step with RESOURCE_PREFIX in src/CMakeLists.txt.
    return QUrl(QStringLiteral("qrc:/qt-project.org/imports/Telvora/") + module + QLatin1Char('/') + file);
}

} // namespace telvora

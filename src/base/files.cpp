#include "base/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace telvora {

namespace {
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kPrivateDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

bool ensurePrivateDir(const QString &path)
{
    if (path.isEmpty())
        return false;
    QDir dir(path);
    if (!dir.exists() && !QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, kPrivateDir);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, bool (*gate)())
{
    ensurePrivateDir(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(kPrivateFile);
    // Every byte is in the file before the commit: commit() does not see a flush that fails (a
    // full disk) and would put the short temporary file in place of the good one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    if (gate && !gate()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    // The rename keeps the temporary file's mode; set it again in case the file system did not.
    QFile::setPermissions(path, kPrivateFile);
    return true;
}

} // namespace telvora

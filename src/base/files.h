#pragma once
// Private files: folders 0700, files 0600, content replaced atomically.

#include <QByteArray>
#include <QString>

namespace telvora {

// Creates the folder (and its parents) when missing and sets it to 0700.
bool ensurePrivateDir(const QString &path);

// Writes bytes to a temporary file beside path (mode 0600) and renames it over path. A crash
// or failure before the rename leaves the previous file as it was. The gate, when given, runs
// just before the rename; false abandons the write.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, bool (*gate)() = nullptr);

} // namespace telvora

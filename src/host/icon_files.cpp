// Writes the icon files into a folder: telvora.svg, telvora.png (256 px) and telvora.ico.

#include "host/app_icon.h"

#include <QDir>
#include <QFile>

#include <cstdio>

// Returns 2 for a wrong argument count and 1 at the first file that cannot be written, leaving
// those before it in place. A short write counts as a failure too. All three contents are built
// before the first file is opened, and existing files are overwritten.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: telvora-icon-files FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(QStringLiteral("."));
    const std::pair<const char *, QByteArray> files[] = {
        {"telvora.svg", telvora::host::appIconSvg()},
        {"telvora.png", telvora::host::appIconPng(256)},
        {"telvora.ico", telvora::host::appIconIco(256)},
    };
    for (const auto &[name, bytes] : files) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "telvora-icon-files: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}

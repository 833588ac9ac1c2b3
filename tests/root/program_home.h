#pragma once
// The real program run over a test's own home folder, offscreen: its data folder, preferences
// and catalogue are the test's.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace telvora::test {

// The program's data folder under that home.
inline QString programDataFolder(const QString &home)
{
    return QDir(home).filePath(QStringLiteral("data/Corvanta/Telvora"));
}

inline QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    for (const char *name : {"DATA", "CACHE", "CONFIG"})
        env.insert(QStringLiteral("XDG_%1_HOME").arg(QLatin1String(name)),
                   QDir(home).filePath(QString::fromLatin1(name).toLower()));
    const QString runtime = QDir(home).filePath(QStringLiteral("runtime"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QDir().mkpath(runtime);
    return env;
}

} // namespace telvora::test

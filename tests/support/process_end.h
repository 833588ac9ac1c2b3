#pragma once
// Ends a helper process (the stand-in services) as a stop from the user does, by SIGTERM.

#include <QProcess>

namespace telvora::test {

// True when it ended by itself, with status 0; one that does not end within 10 s is killed.
inline bool endCleanly(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace telvora::test

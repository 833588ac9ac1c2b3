#pragma once
// The process's resident memory, now and at its peak (Linux).

#include <QByteArray>
#include <QFile>
#include <QString>

namespace telvora::bench {

// A "Vm…:" line of /proc/self/status in MB; -1 when it cannot be read.
inline double statusMemoryMb(const QByteArray &field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Peak resident memory since the last reset, in MB (Linux).
inline void resetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

inline double peakMemoryMb()
{
    return statusMemoryMb("VmHWM");
}

inline double residentMemoryMb()
{
    return statusMemoryMb("VmRSS");
}

} // namespace telvora::bench

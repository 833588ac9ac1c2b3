#include "base/memory_pressure.h"

#include <QFile>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace telvora {

MemoryPressureWatch::MemoryPressureWatch(const QString &path, QObject *parent) : QObject(parent)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // A window of 2 s: the shortest the kernel grants to unprivileged processes.
    static const char trigger[] = "some 150000 2000000";
    if (::write(fd, trigger, sizeof trigger) < 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    // The kernel signals the trigger as an exceptional condition (POLLPRI) on the file.
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MemoryPressureWatch::pressure);
#else
    Q_UNUSED(path);
#endif
}

MemoryPressureWatch::~MemoryPressureWatch()
{
#ifdef Q_OS_LINUX
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

} // namespace telvora

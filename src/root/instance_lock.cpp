#include "root/instance_lock.h"

#include "root/root_log.h"
#include "base/preferences.h"
#include "shell/app.h"
#include "shell/language_holder.h"
#include "shell/qml_modules.h"
#include "shell/theme.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace telvora {

namespace {

// Whether a running process holds the lock file. Qt's lock file keeps an OS lock on it while
// its holder lives, and the system drops that lock with the process: a file that no process
// locks is a leftover, whatever it reads (empty after a power cut, garbled, written under
// another host name). `moved`: the name no longer names the file that was locked.
enum class Holder { alive, gone, moved, unknown };

// An instance locks its file right after making it: a file made a moment ago may be one whose
// maker has not come to its lock yet.
constexpr qint64 kJustMadeMs = 2'000;

bool justMade(const struct stat &st)
{
    const qint64 madeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    const qint64 ageMs = QDateTime::currentMSecsSinceEpoch() - madeMs;
    return ageMs >= 0 && ageMs < kJustMadeMs;
}

Holder holderOf(const QString &path, const std::function<void()> &opened)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Holder::gone : Holder::unknown;
    if (opened)
        opened();
    Holder holder = Holder::gone;
    struct stat locked {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        holder = errno == EWOULDBLOCK ? Holder::alive : Holder::unknown;
    else if (::fstat(fd, &locked) != 0 || justMade(locked))
        holder = Holder::unknown;
    // Another copy may have taken the leftover over between this open and this lock: the name
    // then names its live lock (or nothing yet), which is not ours to remove. Under our lock
    // nobody else removes the file we hold, so a name still naming it stays so until the unlink.
    else if (::stat(name.constData(), &named) != 0)
        holder = errno == ENOENT ? Holder::moved : Holder::unknown;
    else if (named.st_dev != locked.st_dev || named.st_ino != locked.st_ino)
        holder = Holder::moved;
    else if (::unlink(name.constData()) != 0 && errno != ENOENT)
        holder = Holder::unknown;
    ::close(fd);
    return holder;
}

// The running instance's choice of language as its preference file holds it, in memory only.
class StoredLanguage : public QObject {
public:
    StoredLanguage(const QString &preferencesPath, QObject *parent)
        : QObject(parent), m_stored(peekPreferenceFile(preferencesPath)), m_holder(m_stored)
    {
    }
    LanguageHolder *holder() { return &m_holder; }

private:
    MemoryPreferenceStore m_stored;
    LanguageHolder m_holder;
};

} // namespace

std::unique_ptr<QLockFile> lockInstance(const QString &dataFolder, const std::function<void()> &leftoverOpened)
{
    const QString path = QDir(dataFolder).filePath(QString::fromLatin1(kInstanceLockFileName));
    auto lock = std::make_unique<QLockFile>(path);
    // Stale only when its process is gone: an instance that has run for days still holds it.
    lock->setStaleLockTime(0);
    for (;;) {
        if (lock->tryLock(0))
            return lock;
        if (lock->error() != QLockFile::LockFailedError) {
            qCWarning(lcRoot, "the instance lock cannot be made in the data folder; the start goes on without it");
            return std::make_unique<QLockFile>(QString());
        }
        const Holder holder = holderOf(path, leftoverOpened);
        if (holder == Holder::moved)
            continue;
        if (holder != Holder::gone || !lock->tryLock(0))
            return nullptr;
        qCWarning(lcRoot, "a lock file that no running instance held was taken over");
        return lock;
    }
}

bool windowsCanBeShown()
{
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

bool showAlreadyRunningWindow(const QString &preferencesPath, std::function<void()> closed)
{
    loadAppFonts();
    if (!App::instance())
        App::install(new App(qApp));
    if (!App::instance()->languageHolder())
        App::instance()->setLanguageHolder((new StoredLanguage(preferencesPath, qApp))->holder());
    auto *engine = new QQmlApplicationEngine(qApp);
    engine->load(qmlModuleFile(QStringLiteral("Root"), QStringLiteral("AlreadyRunning.qml")));
    auto *window = engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    if (!window) {
        engine->deleteLater();
        return false;
    }
    // Closing the last window would end the loop with 0 before the host reports the failure.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(window, &QWindow::visibleChanged, engine, [engine, closed](bool visible) {
        if (visible)
            return;
        engine->deleteLater();
        closed();
    });
    window->show();
    return true;
}

} // namespace telvora

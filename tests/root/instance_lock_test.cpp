// One instance per user: the real program started while another instance holds the data
// folder's lock ends at once with its message and writes nothing; the lock of a killed instance
// is taken over.

#include "program_home.h"
#include "root/instance_lock.h"
#include "support/async.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <utility>

using namespace telvora;
using telvora::test::pumpUntil;

namespace {

class SingleInstance : public telvora::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
    }
    QString dataFolder() const { return telvora::test::programDataFolder(root()); }
    QString lockFile() const { return QDir(dataFolder()).filePath(QString::fromLatin1(kInstanceLockFileName)); }

    // Once the lock names the program's process: a file still being written names none.
    bool holdsTheLock(const QProcess &program) const
    {
        return pumpUntil([&] {
            qint64 pid = 0;
            QString host, app;
            return QLockFile(lockFile()).getLockInfo(&pid, &host, &app) && pid == program.processId();
        }, 20'000);
    }

    // Writes the lock file as an earlier run left it, an hour ago.
    void leaveLockFile(const QByteArray &bytes) const
    {
        QFile file(lockFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.flush();
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }

    // The program over this test's home, offscreen.
    void start(QProcess &program)
    {
        program.setProcessEnvironment(telvora::test::programEnvironment(root()));
        program.start(QStringLiteral(TELVORA_APP_PATH), {});
        ASSERT_TRUE(program.waitForStarted());
    }

    // Every file under the home with its size and time of change.
    std::map<QString, std::pair<qint64, qint64>> files() const
    {
        std::map<QString, std::pair<qint64, qint64>> found;
        QDirIterator it(root(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            found[info.filePath()] = {info.size(), info.lastModified().toMSecsSinceEpoch()};
        }
        return found;
    }
};

} // namespace

TEST_F(SingleInstance, ASecondStartEndsAtOnceWithItsMessageAndWritesNothing)
{
    // This test holds the lock as a running instance would.
    std::unique_ptr<QLockFile> running = lockInstance(dataFolder());
    ASSERT_TRUE(running);
    const auto before = files();

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(20'000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QString errors = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("Telvora is already running."))) << errors.toStdString();
    EXPECT_EQ(files(), before);
}

TEST_F(SingleInstance, TheLockOfAKilledInstanceIsTakenOver)
{
    QProcess first;
    start(first);
    // Killed only once it holds the lock.
    ASSERT_TRUE(holdsTheLock(first));
    EXPECT_FALSE(lockInstance(dataFolder())) << "a running instance's lock was taken";
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10'000));
    ASSERT_TRUE(QFileInfo::exists(lockFile()));  // left behind by the killed process
    EXPECT_TRUE(lockInstance(dataFolder()));
}

TEST_F(SingleInstance, ALeftoverLockThatDoesNotReadNeverLocksTheUserOut)
{
    const QByteArray alive = QByteArray::number(QCoreApplication::applicationPid());
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty, as a power cut leaves it", QByteArray()},
        {"garbled", QByteArray("\x01\x7f\xfe not a lock \n\n\n", 17)},
        {"another host's, naming a live process", alive + "\ntelvora\nrestored-box\n"},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        leaveLockFile(bytes);
        std::unique_ptr<QLockFile> lock = lockInstance(dataFolder());
        ASSERT_TRUE(lock);
        qint64 pid = 0;
        QString host, app;
        ASSERT_TRUE(QLockFile(lockFile()).getLockInfo(&pid, &host, &app));
        EXPECT_EQ(pid, QCoreApplication::applicationPid());
        // Held now: a second copy is refused.
        EXPECT_FALSE(lockInstance(dataFolder()));
    }
}

TEST_F(SingleInstance, ARunningInstanceWhoseLockNoLongerReadsStillRefusesASecondCopy)
{
    QProcess first;
    start(first);
    ASSERT_TRUE(holdsTheLock(first));
    // Its file emptied under it, as old as a leftover: the process still holds it.
    leaveLockFile(QByteArray());
    EXPECT_FALSE(lockInstance(dataFolder())) << "a running instance's lock was taken";
    EXPECT_EQ(first.state(), QProcess::Running);
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10'000));
    EXPECT_TRUE(lockInstance(dataFolder()));
}

// Two copies started together over a leftover: the second has opened the leftover when the first
// takes it over and runs; the second, locking the file it opened only then, must not take the
// first's live lock away.
TEST_F(SingleInstance, TwoCopiesStartedOverALeftoverLockNeverBothRun)
{
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty, as a power cut leaves it", QByteArray()},
        {"garbled", QByteArray("\x01\x7f\xfe not a lock \n\n\n", 17)},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        leaveLockFile(bytes);
        QProcess first;
        bool held = false;
        // This process is the second copy, held between its open of the leftover and its lock
        // until the first copy runs.
        std::unique_ptr<QLockFile> second = lockInstance(dataFolder(), [&] {
            if (std::exchange(held, true))
                return;
            start(first);
            EXPECT_TRUE(holdsTheLock(first));
        });
        ASSERT_TRUE(held);
        EXPECT_FALSE(second) << "both copies run";
        EXPECT_EQ(first.state(), QProcess::Running);
        qint64 pid = 0;
        QString host, app;
        EXPECT_TRUE(QLockFile(lockFile()).getLockInfo(&pid, &host, &app));
        EXPECT_EQ(pid, first.processId()) << "the running copy's lock was replaced";
        second.reset();
        ::kill(pid_t(first.processId()), SIGKILL);
        ASSERT_TRUE(first.waitForFinished(10'000));
    }
}

// One instance per user: the real program started while another instance holds the data
// folder's lock ends at once with its message, in the user's language when it can show a window,
// and writes nothing; the lock of a killed instance is taken over.

#include "program_home.h"
#include "base/preferences.h"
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
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <optional>
#include <string>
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

    // Every file under the home (or its data folder) with its size and time of change.
    using Files = std::map<std::string, std::pair<qint64, qint64>>;
    Files files() const { return filesUnder(root()); }
    Files dataFiles() const { return filesUnder(dataFolder()); }
    static Files filesUnder(const QString &folder)
    {
        Files found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            found[QDir(folder).relativeFilePath(info.filePath()).toStdString()] = {info.size(),
                                                                                  info.lastModified().toMSecsSinceEpoch()};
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

// A second start under a display shows its window in the language chosen in the running
// instance's preference file, else in the system's (also when that file does not read), and
// leaves the file as it was: no byte, no time of change, no copy set aside.
class DisplaySingleInstance : public SingleInstance {};

TEST_F(DisplaySingleInstance, ASecondStartTellsOfTheRunningOneInTheLanguageChosen)
{
    const QByteArray chosenFrench = FilePreferenceStore::encode({{QStringLiteral("language_code"), QStringLiteral("fr")}});
    const QByteArray noChoice = FilePreferenceStore::encode({{QStringLiteral("theme_mode"), QStringLiteral("light")}});
    const QStringList english = {QStringLiteral("Telvora is already running."),
                                 QStringLiteral("Switch to its window, or close it before starting Telvora again.")};
    const QStringList french = {QStringLiteral("Telvora est déjà ouvert."),
                                QStringLiteral("Passez à sa fenêtre, ou fermez-la avant de relancer Telvora.")};
    struct Case {
        const char *name;
        std::optional<QByteArray> file;
        const char *system;
        QStringList shown;
    };
    const Case cases[] = {
        {"French chosen, an English system", chosenFrench, "en_GB", french},
        {"English chosen, a French system",
         FilePreferenceStore::encode({{QStringLiteral("language_code"), QStringLiteral("en")}}), "fr_FR", english},
        {"French chosen beside a damaged entry",
         chosenFrench.chopped(1) + R"(,"volume":{"type":"int","value":"loud"}})", "en_GB", french},
        {"no choice, a French system", noChoice, "fr_FR", french},
        {"no choice, an English system", noChoice, "en_GB", english},
        {"no preference file, a French system", std::nullopt, "fr_FR", french},
        {"a file cut short where it chose French", chosenFrench.chopped(1), "en_GB", english},
        {"a file that is not UTF-8 text", QByteArray("\xff\xfe\x00{", 4), "fr_FR", french},
    };
    // This test holds the lock as a running instance would.
    std::unique_ptr<QLockFile> running = lockInstance(dataFolder());
    ASSERT_TRUE(running);
    const QString preferencesFile = QDir(dataFolder()).filePath(QStringLiteral("preferences.json"));
    QTemporaryDir shots;
    ASSERT_TRUE(shots.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(preferencesFile);
        if (c.file) {
            QFile file(preferencesFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(*c.file), c.file->size());
            ASSERT_TRUE(file.flush());
            // Made an hour ago: a write by the second start would show in its time of change.
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        const auto before = dataFiles();

        QProcess second;
        QProcessEnvironment env = telvora::test::programEnvironment(root());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const QString locale = QString::fromLatin1(c.system) + QStringLiteral(".UTF-8");
        env.insert(QStringLiteral("LANG"), locale);
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(c.system));
        env.insert(QStringLiteral("TELVORA_PROBE_SHOTS"), shots.path());
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(TELVORA_PROGRAM_PROBE_PATH), {});
        ASSERT_TRUE(second.waitForStarted());
        ASSERT_TRUE(second.waitForFinished(60'000));
        const QString errors = QString::fromUtf8(second.readAllStandardError());
        EXPECT_EQ(second.exitCode(), 1) << errors.toStdString();
        // The message's lines among the window's texts, in either language.
        QStringList shown, told;
        for (const QString &line : QString::fromUtf8(second.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (!line.startsWith(QStringLiteral("text ")))
                continue;
            shown.append(line.mid(5));
            if (english.contains(shown.last()) || french.contains(shown.last()))
                told.append(shown.last());
        }
        EXPECT_EQ(told.join(QLatin1Char('\n')).toStdString(), c.shown.join(QLatin1Char('\n')).toStdString())
            << "shown: " << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(dataFiles(), before);
        if (c.file) {
            QFile file(preferencesFile);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the preference file went";
            EXPECT_EQ(file.readAll().toStdString(), c.file->toStdString());
        }
    }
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

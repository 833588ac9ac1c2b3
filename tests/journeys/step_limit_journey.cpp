// A step that hangs is ended at its limit with everything it started: the application, the
// session's bus and the keyring daemons, not only the session's own process.

#include "journeys/journey_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

using namespace telvora::journeys;

namespace {

constexpr const char *kUpLine = "step up:";

// The process that owns the name on the step's session bus.
QString ownerOf(const QString &name)
{
    QProcess send;
    send.start(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                QStringLiteral("string:") + name});
    send.waitForFinished(10'000);
    return QRegularExpression(QStringLiteral("uint32 (\\d+)")).match(QString::fromUtf8(send.readAll())).captured(1);
}

// The state and the process group of a process (after its name, which may hold spaces); empty
// once it is gone.
QList<QByteArray> stateAndGroup(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() < 3 ? QList<QByteArray>{} : QList<QByteArray>{fields[0], fields[2]};
}

// Gone, or ended and only waiting to be reaped.
bool ended(const QList<QByteArray> &fields)
{
    return fields.isEmpty() || fields[0] == "Z" || fields[0] == "X";
}

} // namespace

// The child: tells what runs for it, then never ends.
TEST(Step, HangsOnceUp)
{
    std::printf("%s group=%lld app=%lld parent=%lld bus=%s keyring=%s\n", kUpLine, qint64(::getpgrp()),
                qint64(::getpid()), qint64(::getppid()),
                qPrintable(ownerOf(QStringLiteral("org.freedesktop.DBus"))),
                qPrintable(ownerOf(QStringLiteral("org.freedesktop.secrets"))));
    std::fflush(stdout);
    for (;;)
        ::pause();
}

TEST(DisplayJourney, AStepPastItsLimitIsEndedWithEveryProcessItStarted)
{
    JourneyRun run(QStringLiteral("step-limit"));
    ASSERT_TRUE(run.ready());
    // Past its limit once it has told what runs: everything it starts is up by then.
    const StepLimit once = [](const QString &output) { return output.contains(QLatin1String(kUpLine)); };
    StepResult result;
    EXPECT_NONFATAL_FAILURE(result = run.step(QStringLiteral("HangsOnceUp"), {}, once), "did not end");

    const QRegularExpressionMatch up =
        QRegularExpression(QStringLiteral("group=(?<group>\\d+) app=(?<app>\\d+) parent=(?<parent>\\d+) "
                                          "bus=(?<bus>\\d+) keyring=(?<keyring>\\d+)"))
            .match(result.output);
    ASSERT_TRUE(up.hasMatch()) << result.output.toStdString();
    for (const char *name : {"app", "parent", "bus", "keyring"}) {
        const QString pid = up.captured(QLatin1String(name));
        EXPECT_TRUE(ended(stateAndGroup(pid))) << "the step's " << name << " (" << pid.toStdString() << ") still runs";
    }
    // Nor anything else of its process group.
    const QByteArray group = up.captured(QStringLiteral("group")).toLatin1();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        const QList<QByteArray> fields = stateAndGroup(pid);
        EXPECT_TRUE(ended(fields) || fields[1] != group) << "process " << pid.toStdString() << " of the step's group runs on";
    }
}

#include "journeys/journey_run.h"
#include "support/qml_warnings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace telvora::journeys {

namespace {

// A D-Bus session of its own with the secret service unlocked (an empty password), then the
// step; the keyring's files live in the journey's home, so a later step finds the same secrets.
// It waits (at most five seconds) until the login collection answers unlocked: the application
// reads the store at once, and a keyring still opening reads as unavailable.
const char *kSessionScript = R"sh(eval "$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
for _ in $(seq 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null \
    | grep -q 'boolean false' && break
  sleep 0.1
done
"$@"
)sh";

// What a step's processes carry in their environment, for those that leave its process group.
constexpr const char *kStepMarkVariable = "TELVORA_JOURNEY_STEP";

// Whether the process is one of the step's and still runs (an ended one waiting to be reaped
// does not): in the step's process group, or carrying its mark.
bool runsForStep(pid_t pid, pid_t group, const QByteArray &mark)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // After the name in parentheses (which may hold spaces): state, parent, group.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 3 || fields[0] == "Z" || fields[0] == "X")
        return false;
    if (fields[2].toInt() == group)
        return true;
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    return environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(mark);
}

std::vector<pid_t> stepProcesses(pid_t group, const QByteArray &mark)
{
    std::vector<pid_t> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number && runsForStep(pid, group, mark))
            found.push_back(pid);
    }
    return found;
}

// Kills every process of the step and returns once none runs; the ones still running after
// ten seconds are returned.
std::vector<pid_t> endStep(pid_t group, const QByteArray &mark)
{
    const QDeadlineTimer deadline(10'000);
    std::vector<pid_t> running = stepProcesses(group, mark);
    while (!running.empty() && !deadline.hasExpired()) {
        for (const pid_t pid : running) {
            // Held by a descriptor, checked again, then killed: a number taken over by another
            // process in between is never signalled.
            const auto handle = int(::syscall(SYS_pidfd_open, pid, 0));
            if (handle < 0)
                continue;
            if (runsForStep(pid, group, mark) && ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0) == 0) {
                pollfd ended{handle, POLLIN, 0};
                poll(&ended, 1, int(deadline.remainingTime()));
            }
            ::close(handle);
        }
        // Those started meanwhile (a daemon forking) are found on the next look.
        running = stepProcesses(group, mark);
    }
    return running;
}

QString firstMatch(const QString &text, const QString &pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

} // namespace

StandInServices::~StandInServices()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool StandInServices::start(const QString &mediaCache, int size)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), mediaCache);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(TELVORA_DEMO_PATH),
                    {QStringLiteral("--account-port"), QStringLiteral("0"), QStringLiteral("--panel-port"),
                     QStringLiteral("0"), QStringLiteral("--size"), QString::number(size)});
    QString banner;
    QDeadlineTimer deadline(60'000);
    while (!banner.contains(QStringLiteral("Media cache:"))) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
            ADD_FAILURE() << "telvora-demo did not start: " << banner.toStdString()
                          << m_process.readAllStandardError().toStdString();
            return false;
        }
        m_process.waitForReadyRead(200);
        banner += QString::fromUtf8(m_process.readAllStandardOutput());
    }
    accountOrigin = firstMatch(banner, QStringLiteral("^\\s*Web and Google:\\s*(\\S+)"));
    panelOrigin = firstMatch(banner, QStringLiteral("^\\s*Xtream panel:\\s*(\\S+)"));
    m3uLink = firstMatch(banner, QStringLiteral("^\\s*M3U link:\\s*(\\S+)"));
    liveCount = firstMatch(banner, QStringLiteral("^\\s*Catalogue:\\s*(\\d+) live channels"));
    if (accountOrigin.isEmpty() || panelOrigin.isEmpty() || m3uLink.isEmpty()) {
        ADD_FAILURE() << "unexpected telvora-demo banner: " << banner.toStdString();
        return false;
    }
    return true;
}

JourneyRun::JourneyRun(const QString &name, int catalogueSize)
    : m_shots(QDir(QStringLiteral(TELVORA_JOURNEY_SHOTS_DIR)).filePath(name))
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        ADD_FAILURE() << "the journeys need an X display (scripts/test runs them under Xvfb)";
        return;
    }
    if (!m_home.isValid()) {
        ADD_FAILURE() << "no temporary home";
        return;
    }
    // Kept for a look after the run when asked.
    if (!qEnvironmentVariableIsEmpty("TELVORA_JOURNEY_KEEP_HOME")) {
        m_home.setAutoRemove(false);
        std::printf("journey home: %s\n", qPrintable(m_home.path()));
    }
    QDir(m_shots).removeRecursively();
    QDir().mkpath(m_shots);
    for (const char *folder : {"config", "data", "cache", "runtime"})
        QDir(m_home.path()).mkpath(QLatin1String(folder));
    QFile::setPermissions(QDir(m_home.path()).filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_ready = m_services.start(QStringLiteral(TELVORA_JOURNEY_MEDIA_DIR), catalogueSize);
}

StepResult JourneyRun::step(const QString &step, const QStringList &environment, StepLimit limit)
{
    StepResult result;
    if (!m_ready) {
        result.output = QStringLiteral("the journey could not be prepared");
        return result;
    }
    const QDir home(m_home.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    env.insert(QString::fromLatin1(kAccountOriginVariable), m_services.accountOrigin);
    env.insert(QString::fromLatin1(kPanelOriginVariable), m_services.panelOrigin);
    env.insert(QString::fromLatin1(kM3uLinkVariable), m_services.m3uLink);
    env.insert(QString::fromLatin1(kShotsVariable), m_shots);
    env.insert(QString::fromLatin1(kLiveCountVariable), m_services.liveCount);
    for (const QString &variable : environment) {
        const qsizetype equals = variable.indexOf(QLatin1Char('='));
        env.insert(variable.left(equals), variable.mid(equals + 1));
    }
    static int steps = 0;
    const QString mark = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++steps);
    env.insert(QString::fromLatin1(kStepMarkVariable), mark);
    const QByteArray markEntry = QByteArray(kStepMarkVariable) + '=' + mark.toUtf8();

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own, so that the limit reaches all the step started.
    child.setChildProcessModifier([] { ::setpgid(0, 0); });
    // TELVORA_JOURNEY_WRAPPER (such as "gdb -batch -ex run -ex bt --args") runs each step under a
    // debugger.
    QStringList command = {QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"),
                           QString::fromLatin1(kSessionScript), QStringLiteral("journey-step")};
    command += qEnvironmentVariable("TELVORA_JOURNEY_WRAPPER").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    command += {QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=Step.") + step};
    child.start(QStringLiteral("dbus-run-session"), command);
    if (!child.waitForStarted(10'000)) {
        ADD_FAILURE() << "dbus-run-session could not start";
        return result;
    }
    if (!limit) {
        const QDeadlineTimer deadline(kStepLimitMs);
        limit = [deadline](const QString &) { return deadline.hasExpired(); };
    }
    const auto group = pid_t(child.processId());
    // The output is passed on as it comes, so a hung step shows how far it got.
    bool pastLimit = false;
    while (child.state() != QProcess::NotRunning && !(pastLimit = limit(result.output))) {
        child.waitForReadyRead(200);
        const QByteArray chunk = child.readAll();
        if (!chunk.isEmpty()) {
            std::fwrite(chunk.constData(), 1, size_t(chunk.size()), stdout);
            std::fflush(stdout);
            result.output += QString::fromUtf8(chunk);
        }
    }
    if (pastLimit && child.state() != QProcess::NotRunning) {
        ADD_FAILURE() << "step " << step.toStdString() << " did not end";
        const std::vector<pid_t> left = endStep(group, markEntry);
        for (const pid_t pid : left)
            ADD_FAILURE() << "process " << pid << " of step " << step.toStdString() << " could not be ended";
        child.waitForFinished(5000);
        return result;
    }
    result.output += QString::fromUtf8(child.readAll());
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // Looked for in the whole output: the engine's count is printed as it goes, after the
    // step's own test has passed.
    EXPECT_FALSE(telvora::test::isNestedCreationWarning(result.output))
        << "step " << step.toStdString() << ": a scene began an item while another was being made";
    result.skipped = result.exitCode == 0 && result.output.contains(QStringLiteral("[  SKIPPED ]")) &&
                     !result.output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    if (result.skipped)
        result.skipReason = firstMatch(result.output, QStringLiteral("Skipped\\n([^\\n]*)"));
    return result;
}

QString childVariable(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace telvora::journeys

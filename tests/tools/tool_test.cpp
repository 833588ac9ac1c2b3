/*
 * Runs telvora-tool as a process of its own and checks what its command line answers: help and
 * version go to standard output with exit code 0, an unknown command to standard error with 2.
 */
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(TELVORA_TOOL_PATH), args);
    EXPECT_TRUE(process.waitForFinished(30'000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(TelvoraTool, HelpVersionAndUnknownCommand)
{
    const ToolRun help = runTool({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Usage: telvora-tool"))) << help.out.toStdString();

    const ToolRun version = runTool({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // Only the start is compared, so what follows the plus sign may differ from build to build.
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("telvora-tool 2.0.3+"))) << version.out.toStdString();

    const ToolRun unknown = runTool({QStringLiteral("no-such-command")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("unknown command"))) << unknown.err.toStdString();
}

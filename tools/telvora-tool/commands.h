#pragma once
// The subcommands of telvora-tool. A subsystem adds its commands to the table in commands.cpp.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <vector>

struct ToolCommand {
    QString name;
    QString summary;
    std::function<int(const QStringList &args, QTextStream &out, QTextStream &err)> run;
};

const std::vector<ToolCommand> &telvoraToolCommands();

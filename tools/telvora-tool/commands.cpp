#include "telvora-tool/commands.h"

int runDbInfo(const QStringList &args, QTextStream &out, QTextStream &err);

const std::vector<ToolCommand> &telvoraToolCommands()
{
    static const std::vector<ToolCommand> commands = {
        {QStringLiteral("db-info"), QStringLiteral("Open --db FOLDER/catalogue.db and print its schema as JSON"),
         runDbInfo},
    };
    return commands;
}

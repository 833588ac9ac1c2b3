#include "telvora-tool/commands.h"

int runDbInfo(const QStringList &args, QTextStream &out, QTextStream &err);
int runCatalogueList(const QStringList &args, QTextStream &out, QTextStream &err);
int runCatalogueCounts(const QStringList &args, QTextStream &out, QTextStream &err);

const std::vector<ToolCommand> &telvoraToolCommands()
{
    static const std::vector<ToolCommand> commands = {
        {QStringLiteral("db-info"), QStringLiteral("Open --db FOLDER/catalogue.db and print its schema as JSON"),
         runDbInfo},
        {QStringLiteral("list"), QStringLiteral("Print a playlist's catalogue rows as JSON lines (key, name, category)"),
         runCatalogueList},
        {QStringLiteral("counts"), QStringLiteral("Print a playlist's category counts as one JSON object"),
         runCatalogueCounts},
    };
    return commands;
}

/*
 * Joins the name and help text of each subcommand to the function that runs it. The functions are
 * declared here by hand, not through a header, and are stored in one table that callers get by
 * reference. A new command needs both a declaration and an entry in the table.
 */
#include "telvora-tool/commands.h"

// These are declared in the global namespace, so a definition inside telvora or an anonymous
// namespace would be another function. If the parameters differ from the definition's, the error
// shows only at link time.
int runDbInfo(const QStringList &args, QTextStream &out, QTextStream &err);
int runDbUsage(const QStringList &args, QTextStream &out, QTextStream &err);
int runCatalogueSearch(const QStringList &args, QTextStream &out, QTextStream &err);
int runMixMerge(const QStringList &args, QTextStream &out, QTextStream &err);
int runCatalogueList(const QStringList &args, QTextStream &out, QTextStream &err);
int runCatalogueCounts(const QStringList &args, QTextStream &out, QTextStream &err);
int runImportM3u(const QStringList &args, QTextStream &out, QTextStream &err);
int runImportXtream(const QStringList &args, QTextStream &out, QTextStream &err);
int runImportGuide(const QStringList &args, QTextStream &out, QTextStream &err);
int runNow(const QStringList &args, QTextStream &out, QTextStream &err);

const std::vector<ToolCommand> &telvoraToolCommands()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing. Being local, it does not depend on the order in which
    // other files set up their globals.
    static const std::vector<ToolCommand> commands = {
        {QStringLiteral("db-info"), QStringLiteral("Open --db FOLDER/catalogue.db and print its schema as JSON"),
         runDbInfo},
        {QStringLiteral("db-usage"),
         QStringLiteral("Print the disk use of --db FOLDER/catalogue.db and each catalogue's generations as JSON"), runDbUsage},
        {QStringLiteral("list"), QStringLiteral("Print a playlist's catalogue rows as JSON lines (key, name, category)"),
         runCatalogueList},
        {QStringLiteral("counts"), QStringLiteral("Print a playlist's category counts as one JSON object"),
         runCatalogueCounts},
        {QStringLiteral("import-m3u"), QStringLiteral("Import an M3U link as --playlist ID's channels into --db FOLDER"),
         runImportM3u},
        {QStringLiteral("import-xtream"),
         QStringLiteral("Download an Xtream --kind live|movies|series catalogue into --db FOLDER"), runImportXtream},
        {QStringLiteral("import-guide"),
         QStringLiteral("Download an Xtream panel's programme guide as --playlist ID's guide into --db FOLDER"),
         runImportGuide},
        {QStringLiteral("now"), QStringLiteral("Print the programme on --channel GUIDE_ID at --at MS (default now) from --playlist ID's stored guide"),
         runNow},
        {QStringLiteral("search"), QStringLiteral("Search a playlist's catalogue by name; prints the items and hasMore"),
         runCatalogueSearch},
        {QStringLiteral("merge"), QStringLiteral("Rebuild the \"mix\" catalogue from --playlists A,B; prints signatures and counts"),
         runMixMerge},
    };
    return commands;
}

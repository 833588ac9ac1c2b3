// db-info: opens (creating and migrating) FOLDER/catalogue.db the way the application does and
// prints its version and schema objects as one JSON object.

#include "catalogue/catalogue_store.h"
#include "catalogue/sqlite_db.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Takes the folder from the options, opens the database through the shared store and asks SQLite
// itself for the schema, so the output shows what is really in the file. Tables, virtual tables
// and indexes are each sorted by name, which makes two outputs easy to compare. Wrong options
// return 2 and an AppError returns 1.
int runDbInfo(const QStringList &args, QTextStream &out, QTextStream &err)
{
    using namespace telvora;
    QString folder;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A --db with no value after it also lands in the error branch.
        if (args[i] == QLatin1String("--db") && i + 1 < args.size()) {
            folder = args[++i];
        } else {
            err << "db-info: unexpected argument \"" << args[i] << "\"\n";
            // Drops a folder read earlier, so that the check below ends the command.
            folder.clear();
            break;
        }
    }
    if (folder.isEmpty()) {
        err << "Usage: telvora-tool db-info --db FOLDER\n";
        return 2;
    }
    try {
        openCatalogueDatabase(folder);
        // The connection belongs to the store; `db` must not be used after the reset.
        DbConnection &db = *catalogueStore().uiConnection();
        QJsonArray tables;
        QJsonArray virtualTables;
        QJsonArray indexes;
        // The list also has views and the shadow tables behind virtual ones; their types match
        // neither branch below and are left out.
        for (const DbRow &row :
             db.query(QStringLiteral("SELECT name, type FROM pragma_table_list WHERE schema = 'main' ORDER BY name"))) {
            const QString name = row.text(QStringLiteral("name"));
            const QString type = row.text(QStringLiteral("type"));
            if (name.startsWith(QLatin1String("sqlite_")))
                continue;
            if (type == QLatin1String("table"))
                tables.append(name);
            else if (type == QLatin1String("virtual"))
                virtualTables.append(name);
        }
        // Indexes that SQLite makes for UNIQUE and PRIMARY KEY have no SQL text, so only those
        // created by a statement are listed.
        for (const DbRow &row : db.query(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name")))
            indexes.append(row.text(QStringLiteral("name")));
        QJsonObject info;
        info.insert(QStringLiteral("user_version"), db.queryInteger(QStringLiteral("PRAGMA user_version")).value_or(0));
        info.insert(QStringLiteral("tables"), tables);
        info.insert(QStringLiteral("virtual_tables"), virtualTables);
        info.insert(QStringLiteral("indexes"), indexes);
        out << QJsonDocument(info).toJson(QJsonDocument::Compact) << "\n";
        catalogueStore().reset();
        return 0;
    } catch (const AppError &e) {
        err << "db-info: " << e.message() << "\n";
        return 1;
    }
}

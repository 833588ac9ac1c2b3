// search and merge: the name search of a playlist's catalogue through the real reader worker and
// ranking functions, and the rebuild of the merged "mix" catalogue from a list of playlists.

#include "base/task_wait.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_view.h"
#include "catalogue/mix_catalogue.h"
#include "catalogue/reader.h"
#include "catalogue/search.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/table_spec.h"
#include "catalogue/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace telvora;

// Options of the form "--name value"; anything else is a positional argument.
QString parseOptions(const QStringList &args, const QStringList &names, QHash<QString, QString> &options,
                     QStringList &positional)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (!args[i].startsWith(QLatin1String("--"))) {
            positional << args[i];
            continue;
        }
        if (!names.contains(args[i]))
            return QStringLiteral("unexpected argument \"%1\"").arg(args[i]);
        if (i + 1 >= args.size())
            return QStringLiteral("missing value for \"%1\"").arg(args[i]);
        options.insert(args[i], args[i + 1]);
        ++i;
    }
    return {};
}

template <typename T>
QJsonObject searchOne(CatalogueKindDb kind, const QString &playlist, const QString &query)
{
    QJsonObject result;
    QJsonArray items;
    const std::optional<CatalogueStamp> stamp = readCatalogueStamp(kind, playlist);
    if (!stamp) {
        result.insert(QStringLiteral("items"), items);
        result.insert(QStringLiteral("hasMore"), false);
        return result;
    }
    const DbListPtr<T> list =
        openDbList(tableSpecOf<T>(), CatalogueFilter{playlist, stamp->gen, std::nullopt, std::nullopt});
    // Every category visible, in name order.
    const QStringList categories = viewOf<T>(list)->categories();
    const SearchPage<T> page = waitForTask(searchDbCatalogue<T>(list, lowerText(trimText(query)), categories, nullptr));
    for (const RecordPtr<T> &record : page.items)
        items.append(record->name());
    result.insert(QStringLiteral("items"), items);
    result.insert(QStringLiteral("hasMore"), page.hasMore);
    return result;
}

} // namespace

int runCatalogueSearch(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QHash<QString, QString> options;
    QStringList positional;
    QString problem = parseOptions(args, {"--db", "--kind", "--playlist"}, options, positional);
    const QString kind = options.value(QStringLiteral("--kind"));
    if (problem.isEmpty() && (!options.contains(QStringLiteral("--db")) || !options.contains(QStringLiteral("--playlist")) ||
                              positional.size() != 1))
        problem = QStringLiteral("--db, --playlist and one QUERY are required");
    if (problem.isEmpty() && kind != QLatin1String("channels") && kind != QLatin1String("movies") &&
        kind != QLatin1String("series"))
        problem = QStringLiteral("--kind must be channels, movies or series");
    if (!problem.isEmpty()) {
        err << "search: " << problem << "\n"
            << "Usage: telvora-tool search --db FOLDER --kind channels|movies|series --playlist ID QUERY\n";
        return 2;
    }
    try {
        openCatalogueDatabase(options.value(QStringLiteral("--db")));
        const QString playlist = options.value(QStringLiteral("--playlist"));
        QJsonObject result;
        if (kind == QLatin1String("channels"))
            result = searchOne<Channel>(CatalogueKindDb::channels, playlist, positional.first());
        else if (kind == QLatin1String("movies"))
            result = searchOne<Film>(CatalogueKindDb::movies, playlist, positional.first());
        else
            result = searchOne<Series>(CatalogueKindDb::series, playlist, positional.first());
        out << QJsonDocument(result).toJson(QJsonDocument::Compact) << "\n";
        stopCatalogueReader();
        catalogueStore().reset();
        return 0;
    } catch (const AppError &e) {
        err << "search: " << e.message() << "\n";
        stopCatalogueReader();
        return 1;
    }
}

int runMixMerge(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QHash<QString, QString> options;
    QStringList positional;
    QString problem = parseOptions(args, {"--db", "--playlists"}, options, positional);
    const QStringList ids = options.value(QStringLiteral("--playlists")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (problem.isEmpty() && (!options.contains(QStringLiteral("--db")) || ids.isEmpty() || !positional.isEmpty()))
        problem = QStringLiteral("--db and --playlists A,B[,...] are required");
    if (!problem.isEmpty()) {
        err << "merge: " << problem << "\n"
            << "Usage: telvora-tool merge --db FOLDER --playlists A,B[,...]\n";
        return 2;
    }
    try {
        openCatalogueDatabase(options.value(QStringLiteral("--db")));
        DbConnection &db = *catalogueStore().uiConnection();
        QJsonObject result;
        for (const CatalogueKindDb kind : {CatalogueKindDb::channels, CatalogueKindDb::movies, CatalogueKindDb::series}) {
            waitForTask(rebuildMixCatalogue(kind, ids));
            const std::optional<DbRow> row =
                db.queryOne(QStringLiteral("SELECT gen, count, origin FROM catalogues WHERE playlist = ? AND kind = ?"),
                            {kMixCatalogueKey, kindName(kind)});
            QJsonObject entry;
            entry.insert(QStringLiteral("signature"), row->optText(QStringLiteral("origin")).value_or(QString()));
            entry.insert(QStringLiteral("gen"), row->integer(QStringLiteral("gen")));
            entry.insert(QStringLiteral("count"), row->integer(QStringLiteral("count")));
            result.insert(kindName(kind), entry);
        }
        out << QJsonDocument(result).toJson(QJsonDocument::Compact) << "\n";
        catalogueStore().reset();
        return 0;
    } catch (const AppError &e) {
        err << "merge: " << e.message() << "\n";
        return 1;
    }
}

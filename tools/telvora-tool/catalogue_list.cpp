// list and counts: open FOLDER/catalogue.db the way the application does and print a playlist's
// catalogue rows (one JSON object per row: key, name, category) or its category counts.

#include "catalogue/catalogue_store.h"
#include "catalogue/stored_catalogue_lists.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace telvora;

// Both commands take one path: the options are parsed into ListArgs, the database is opened, a
// body prints the answer, and the store is reset. The body for list picks the table by kind and
// prints a range of rows; the one for counts adds up the categories of the current generation. Bad
// options return 2 before the database is touched, and an AppError returns 1. The category and
// count are optional values, so that one not given differs from an empty name or a 0.
struct ListArgs {
    QString folder;
    QString kind;
    QString playlist;
    std::optional<QString> category;
    qint64 from = 0;
    std::optional<qint64> count;
};

// Parses the options; an empty error means they are complete.
QString parseArgs(const QStringList &args, bool withRange, ListArgs &out)
{
    // Options are read in pairs of name and value, in any order; a repeated one takes the last
    // value.
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A reference to the list's element, so it still means the option after ++i has moved on
        // to the value.
        const QString &name = args[i];
        if (i + 1 >= args.size())
            return QStringLiteral("missing value for \"%1\"").arg(name);
        const QString value = args[++i];
        bool ok = true;
        // With `withRange` false the three range options fall through to the error, so counts
        // refuses them.
        if (name == QLatin1String("--db"))
            out.folder = value;
        else if (name == QLatin1String("--kind"))
            out.kind = value;
        else if (name == QLatin1String("--playlist"))
            out.playlist = value;
        else if (withRange && name == QLatin1String("--category"))
            out.category = value;
        else if (withRange && name == QLatin1String("--from"))
            out.from = value.toLongLong(&ok);
        else if (withRange && name == QLatin1String("--count"))
            out.count = value.toLongLong(&ok);
        else
            return QStringLiteral("unexpected argument \"%1\"").arg(name);
        // Checked after each pair, so the option named in the message is the one that was just
        // read.
        if (!ok || out.from < 0 || (out.count && *out.count < 0))
            return QStringLiteral("\"%1\" needs a number of 0 or more").arg(name);
    }
    if (out.folder.isEmpty() || out.playlist.isEmpty())
        return QStringLiteral("--db and --playlist are required");
    // runCatalogueList treats whatever is not channels or movies as series and relies on this
    // check.
    if (out.kind != QLatin1String("channels") && out.kind != QLatin1String("movies") && out.kind != QLatin1String("series"))
        return QStringLiteral("--kind must be channels, movies or series");
    return {};
}

// An item without a category prints null, which keeps it apart from one whose category is an empty
// string.
QJsonValue jsonText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

template <typename T>
void printRows(const CatalogueTableSpec<T> &spec, const ListArgs &a, QTextStream &out)
{
    CatalogueListPtr<T> list;
    if (a.category) {
        // The filter needs the generation to read, which comes from the stamp. A playlist without
        // a stamp has no catalogue of this kind and prints no rows, without an error.
        const std::optional<CatalogueStamp> stamp = readCatalogueStamp(spec.kind, a.playlist);
        if (stamp)
            list = openDbList(spec, CatalogueFilter{a.playlist, stamp->gen, QStringList{*a.category}, std::nullopt});
        else
            list = emptyCatalogueList<T>();
    } else {
        list = openCatalogueList(spec, a.playlist);
    }
    // The end is cut to the list: with 10 rows, --from 8 and --count 5 give min(10, 13) = 10, so
    // rows 8 and 9 are printed. A start past the end prints nothing.
    const qsizetype end = a.count ? std::min<qsizetype>(list->length(), a.from + *a.count) : list->length();
    for (qsizetype i = a.from; i < end; ++i) {
        const RecordPtr<T> row = list->at(i);
        QJsonObject json;
        json.insert(QStringLiteral("key"), spec.keyOf(*row));
        json.insert(QStringLiteral("name"), row->name());
        json.insert(QStringLiteral("category"), jsonText(row->category()));
        out << QJsonDocument(json).toJson(QJsonDocument::Compact) << "\n";
    }
}

// Wraps the steps the commands share; `body` runs only with complete options and an open database.
int runCatalogueCommand(const char *command, const QStringList &args, bool withRange, QTextStream &out,
                        QTextStream &err, const std::function<void(const ListArgs &)> &body)
{
    ListArgs a;
    const QString problem = parseArgs(args, withRange, a);
    if (!problem.isEmpty()) {
        err << command << ": " << problem << "\n";
        err << "Usage: telvora-tool " << command << " --db FOLDER --kind channels|movies|series --playlist ID"
            << (withRange ? " [--category NAME] [--from N] [--count M]" : "") << "\n";
        return 2;
    }
    try {
        openCatalogueDatabase(a.folder);
        body(a);
        // The text goes out before the store is closed.
        out.flush();
        catalogueStore().reset();
        return 0;
    } catch (const AppError &e) {
        // Rows printed before the failure are written out ahead of the message.
        out.flush();
        err << command << ": " << e.message() << "\n";
        // The store is reset on this path as well, so a failed command does not leave the database
        // open.
        catalogueStore().reset();
        return 1;
    }
}

} // namespace

int runCatalogueList(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return runCatalogueCommand("list", args, true, out, err, [&](const ListArgs &a) {
        if (a.kind == QLatin1String("channels"))
            printRows(channelTableSpec(), a, out);
        else if (a.kind == QLatin1String("movies"))
            printRows(filmTableSpec(), a, out);
        else
            printRows(seriesTableSpec(), a, out);
    });
}

int runCatalogueCounts(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return runCatalogueCommand("counts", args, false, out, err, [&](const ListArgs &a) {
        const CatalogueKindDb kind = catalogueKindDbFromName(a.kind);
        const std::optional<CatalogueStamp> stamp = readCatalogueStamp(kind, a.playlist);
        QJsonObject categories;
        qint64 none = 0;
        qint64 total = 0;
        if (stamp) {
            // The entry without a category goes to "none", as a JSON key cannot be null, but still
            // counts in the total: News 3, Sport 2 and none 1 give a total of 6.
            for (const auto &[category, n] : categoryCountsOf(CatalogueFilter{a.playlist, stamp->gen, {}, {}}, kind)) {
                if (category)
                    categories.insert(*category, n);
                else
                    none = n;
                total += n;
            }
        }
        QJsonObject json;
        // A null generation tells a playlist that has no catalogue from one whose catalogue is
        // empty; the counts are 0 for both.
        json.insert(QStringLiteral("gen"), stamp ? QJsonValue(stamp->gen) : QJsonValue(QJsonValue::Null));
        json.insert(QStringLiteral("total"), total);
        json.insert(QStringLiteral("none"), none);
        json.insert(QStringLiteral("categories"), categories);
        out << QJsonDocument(json).toJson(QJsonDocument::Compact) << "\n";
    });
}

// now: the programme on a guide channel at a time, read from a playlist's stored guide the way
// the programme source reads it (its current generation, the latest start that is on then).

#include "base/clock.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/db_list.h"
#include "catalogue/guide_store.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/times.h"

#include <QJsonDocument>
#include <QJsonObject>

int runNow(const QStringList &args, QTextStream &out, QTextStream &err)
{
    using namespace telvora;
    QString folder;
    QString playlist;
    QString channel;
    std::optional<qint64> at;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString &name = args[i];
        if (i + 1 >= args.size()) {
            err << "now: missing value for \"" << name << "\"\n";
            return 2;
        }
        const QString &value = args[i + 1];
        if (name == QLatin1String("--db")) {
            folder = value;
        } else if (name == QLatin1String("--playlist")) {
            playlist = value;
        } else if (name == QLatin1String("--channel")) {
            channel = value;
        } else if (name == QLatin1String("--at")) {
            bool ok = false;
            at = value.toLongLong(&ok);
            if (!ok) {
                err << "now: \"--at\" needs milliseconds since the epoch\n";
                return 2;
            }
        } else {
            err << "now: unexpected argument \"" << name << "\"\n";
            return 2;
        }
    }
    if (folder.isEmpty() || playlist.isEmpty() || channel.isEmpty()) {
        err << "Usage: telvora-tool now --db FOLDER --playlist ID --channel GUIDE_ID [--at MS]\n";
        return 2;
    }
    try {
        openCatalogueDatabase(folder);
        const std::optional<CatalogueStamp> stamp = readCatalogueStamp(CatalogueKindDb::guide, playlist);
        if (!stamp) {
            catalogueStore().reset();
            err << "now: the playlist has no stored guide\n";
            return 1;
        }
        const qint64 atMillis = at.value_or(appClock().nowMillis());
        const ProgrammePtr programme = storedProgrammeAt(catalogueUiConnection(), playlist, stamp->gen, channel, atMillis);
        QJsonObject answer{{QStringLiteral("gen"), stamp->gen}, {QStringLiteral("at"), atMillis}};
        if (programme) {
            answer.insert(QStringLiteral("programme"),
                          QJsonObject{{QStringLiteral("title"), programme->title()},
                                      {QStringLiteral("start"), storedMillisOf(programme->start())},
                                      {QStringLiteral("stop"), storedMillisOf(programme->stop())}});
        } else {
            answer.insert(QStringLiteral("programme"), QJsonValue::Null);
        }
        out << QJsonDocument(answer).toJson(QJsonDocument::Compact) << "\n";
        catalogueStore().reset();
        return 0;
    } catch (const AppError &e) {
        catalogueStore().reset();
        err << "now: " << e.message() << "\n";
        return 1;
    }
}

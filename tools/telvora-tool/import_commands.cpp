// import-m3u and import-xtream: run the real import jobs (download, parse, write) into
// FOLDER/catalogue.db and print one JSON object with the count and the elapsed time.

#include "sources/catalogue_downloads.h"
#include "sources/m3u.h"
#include "sources/source_texts.h"
#include "telvora-tool/import_job.h"

using namespace telvora;
using namespace telvora::tool;

int runImportM3u(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto parsed = splitArguments(args);
    if (!parsed || !parsed->first.contains(QStringLiteral("db")) || !parsed->first.contains(QStringLiteral("playlist")) ||
        parsed->second.size() != 1) {
        err << "Usage: telvora-tool import-m3u --db FOLDER --playlist ID URL\n";
        return 2;
    }
    const QString folder = parsed->first.value(QStringLiteral("db"));
    const QString playlist = parsed->first.value(QStringLiteral("playlist"));
    const QString link = parsed->second.first();
    const QString defaultName = defaultItemName(nullptr); // the tool speaks English
    return runJob(QStringLiteral("import-m3u"), folder, out, err, [=] {
        const qint64 count = importM3uLink(link, defaultName, CatalogueTarget::forChannels(playlist));
        return QJsonObject{{QStringLiteral("count"), count}};
    });
}

int runImportXtream(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto parsed = splitArguments(args);
    const QStringList required = {QStringLiteral("db"), QStringLiteral("playlist"), QStringLiteral("server"),
                                  QStringLiteral("user"), QStringLiteral("kind")};
    bool complete = parsed && parsed->second.isEmpty();
    for (const QString &name : required)
        complete = complete && parsed->first.contains(name);
    const std::optional<QString> password = complete ? passwordOption(parsed->first) : std::nullopt;
    complete = complete && password.has_value();
    const QString kind = complete ? parsed->first.value(QStringLiteral("kind")) : QString();
    if (!complete || (kind != QLatin1String("live") && kind != QLatin1String("movies") && kind != QLatin1String("series"))) {
        err << "Usage: telvora-tool import-xtream --db FOLDER --playlist ID --server URL --user U " << kPasswordUsage
            << " --kind live|movies|series\n";
        return 2;
    }
    const QMap<QString, QString> &o = parsed->first;
    const XtreamCredentials login{o.value(QStringLiteral("server")), o.value(QStringLiteral("user")),
                                  *password};
    const QString playlist = o.value(QStringLiteral("playlist"));
    const QString defaultName = defaultItemName(nullptr); // the tool speaks English
    return runJob(QStringLiteral("import-xtream"), o.value(QStringLiteral("db")), out, err, [=] {
        QJsonObject result;
        if (kind == QLatin1String("live")) {
            const ChannelDownloadResult done =
                downloadChannelCatalogue(login, defaultName, QStringLiteral("Invalid Xtream credentials."),
                                         CatalogueTarget::forChannels(playlist));
            result.insert(QStringLiteral("count"), done.count);
            QJsonValue expiry;
            if (done.expiry)
                expiry = done.expiry->neverExpires() ? QJsonValue(QStringLiteral("never"))
                                                     : QJsonValue(done.expiry->expiresAt->toMSecsSinceEpoch());
            result.insert(QStringLiteral("expiry"), expiry);
        } else if (kind == QLatin1String("movies")) {
            result.insert(QStringLiteral("count"),
                          downloadFilmCatalogue(login, defaultName, CatalogueTarget(CatalogueKindDb::movies, playlist)));
        } else {
            result.insert(QStringLiteral("count"),
                          downloadSeriesCatalogue(login, defaultName, CatalogueTarget(CatalogueKindDb::series, playlist)));
        }
        return result;
    });
}

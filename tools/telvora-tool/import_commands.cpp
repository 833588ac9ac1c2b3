// import-m3u and import-xtream: run the real import jobs (download, parse, write) into
// FOLDER/catalogue.db and print one JSON object with the count and the elapsed time.

#include "base/workers.h"
#include "catalogue/store.h"
#include "sources/catalogue_downloads.h"
#include "sources/m3u.h"
#include "sources/source_texts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace {

using namespace telvora;

// --name value pairs and the remaining plain arguments; none when a value is missing.
std::optional<std::pair<QMap<QString, QString>, QStringList>> splitArguments(const QStringList &args)
{
    QMap<QString, QString> options;
    QStringList plain;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QLatin1String("--"))) {
            if (i + 1 >= args.size())
                return std::nullopt;
            options.insert(args[i].mid(2), args[i + 1]);
            ++i;
        } else {
            plain.append(args[i]);
        }
    }
    return std::make_pair(options, plain);
}

// The peak resident memory of this process, from the kernel's high-water mark of its own
// address space (getrusage would also count what the launching process held before exec).
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

template <typename Job>
int runJob(const QString &command, const QString &folder, QTextStream &out, QTextStream &err, Job job)
{
    try {
        openCatalogueDatabase(folder);
        QElapsedTimer timer;
        timer.start();
        QFuture<QJsonObject> future = runInWorker(job);
        future.waitForFinished();
        QJsonObject result = future.result();
        result.insert(QStringLiteral("elapsed_ms"), timer.elapsed());
        result.insert(QStringLiteral("peak_kb"), peakResidentKb());
        out << QJsonDocument(result).toJson(QJsonDocument::Compact) << "\n";
        catalogueStore().reset();
        return 0;
    } catch (const AppError &e) {
        err << command << ": " << e.message() << "\n";
    } catch (const std::exception &e) {
        err << command << ": " << e.what() << "\n";
    }
    catalogueStore().reset();
    return 1;
}

} // namespace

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
    const QString defaultName = defaultItemName();
    return runJob(QStringLiteral("import-m3u"), folder, out, err, [=] {
        const qint64 count = importM3uLink(link, defaultName, CatalogueTarget::forChannels(playlist));
        return QJsonObject{{QStringLiteral("count"), count}};
    });
}

int runImportXtream(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto parsed = splitArguments(args);
    const QStringList required = {QStringLiteral("db"), QStringLiteral("playlist"), QStringLiteral("server"),
                                  QStringLiteral("user"), QStringLiteral("password"), QStringLiteral("kind")};
    bool complete = parsed && parsed->second.isEmpty();
    for (const QString &name : required)
        complete = complete && parsed->first.contains(name);
    const QString kind = complete ? parsed->first.value(QStringLiteral("kind")) : QString();
    if (!complete || (kind != QLatin1String("live") && kind != QLatin1String("movies") && kind != QLatin1String("series"))) {
        err << "Usage: telvora-tool import-xtream --db FOLDER --playlist ID --server URL --user U --password P "
               "--kind live|movies|series\n";
        return 2;
    }
    const QMap<QString, QString> &o = parsed->first;
    const XtreamCredentials login{o.value(QStringLiteral("server")), o.value(QStringLiteral("user")),
                                  o.value(QStringLiteral("password"))};
    const QString playlist = o.value(QStringLiteral("playlist"));
    const QString defaultName = defaultItemName();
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

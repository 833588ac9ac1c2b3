// import-guide: downloads an Xtream panel's programme guide and stores it as the app does
// (the coming 12 hours) into FOLDER/catalogue.db; prints the programme count and elapsed time.

#include "sources/guide_import.h"
#include "telvora-tool/import_job.h"

using namespace telvora;
using namespace telvora::tool;

int runImportGuide(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto parsed = splitArguments(args);
    const QStringList required = {QStringLiteral("db"), QStringLiteral("playlist"), QStringLiteral("server"),
                                  QStringLiteral("user")};
    bool complete = parsed && parsed->second.isEmpty();
    for (const QString &name : required)
        complete = complete && parsed->first.contains(name);
    const std::optional<QString> password = complete ? passwordOption(parsed->first) : std::nullopt;
    complete = complete && password.has_value();
    if (!complete) {
        err << "Usage: telvora-tool import-guide --db FOLDER --playlist ID --server URL --user U " << kPasswordUsage << "\n";
        return 2;
    }
    const QMap<QString, QString> &o = parsed->first;
    const XtreamCredentials login{o.value(QStringLiteral("server")), o.value(QStringLiteral("user")),
                                  *password};
    const QString playlist = o.value(QStringLiteral("playlist"));
    return runJob(QStringLiteral("import-guide"), o.value(QStringLiteral("db")), out, err, [=] {
        const qint64 count =
            downloadGuide(login, kGuideWindowMinutes, CatalogueTarget(CatalogueKindDb::guide, playlist));
        return QJsonObject{{QStringLiteral("count"), count}};
    });
}

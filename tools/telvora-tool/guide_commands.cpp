// import-guide: downloads an Xtream panel's programme guide and stores it as the app does
// (the coming 12 hours) into FOLDER/catalogue.db; prints the programme count and elapsed time.
// --at MS and --window MINUTES move and widen those hours, to read a guide of another day whole.

#include "base/clock.h"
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
    const QMap<QString, QString> &o = complete ? parsed->first : QMap<QString, QString>();
    bool atOk = true;
    bool windowOk = true;
    const qint64 atMs = o.value(QStringLiteral("at")).toLongLong(&atOk);
    const int windowMinutes = o.value(QStringLiteral("window"), QString::number(kGuideWindowMinutes)).toInt(&windowOk);
    if (!complete || (o.contains(QStringLiteral("at")) && !atOk) || !windowOk || windowMinutes <= 0) {
        err << "Usage: telvora-tool import-guide --db FOLDER --playlist ID --server URL --user U " << kPasswordUsage
            << " [--at MS] [--window MINUTES]\n";
        return 2;
    }
    // The programmes kept are those on between --at (else now) and --window minutes later.
    static ManualClock fixed;
    if (o.contains(QStringLiteral("at"))) {
        fixed.setMicros(atMs * 1000);
        setAppClock(&fixed);
    }
    const XtreamCredentials login{o.value(QStringLiteral("server")), o.value(QStringLiteral("user")),
                                  *password};
    const QString playlist = o.value(QStringLiteral("playlist"));
    return runJob(QStringLiteral("import-guide"), o.value(QStringLiteral("db")), out, err, [=] {
        const qint64 count = downloadGuide(login, windowMinutes, CatalogueTarget(CatalogueKindDb::guide, playlist));
        return QJsonObject{{QStringLiteral("count"), count}};
    });
}

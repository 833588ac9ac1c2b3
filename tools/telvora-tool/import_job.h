#pragma once
// What the import commands share: their argument split and the run of one job in a worker
// that prints its JSON result with the elapsed time and the peak memory.

#include "base/errors.h"
#include "base/workers.h"
#include "catalogue/catalogue_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QTextStream>

#include <optional>
#include <utility>

namespace telvora::tool {

// --name value pairs and the remaining plain arguments; none when a value is missing.
inline std::optional<std::pair<QMap<QString, QString>, QStringList>> splitArguments(const QStringList &args)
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

// The panel password: --password, else the file named by --password-file (its first line), else
// the environment variable TELVORA_PASSWORD. A command line is visible to every user of the
// machine, so the last two keep it out of it. None when no source gives one.
inline constexpr char kPasswordVariable[] = "TELVORA_PASSWORD";
inline std::optional<QString> passwordOption(const QMap<QString, QString> &options)
{
    if (options.contains(QStringLiteral("password")))
        return options.value(QStringLiteral("password"));
    if (options.contains(QStringLiteral("password-file"))) {
        QFile file(options.value(QStringLiteral("password-file")));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return QString::fromUtf8(line);
    }
    if (qEnvironmentVariableIsSet(kPasswordVariable))
        return qEnvironmentVariable(kPasswordVariable);
    return std::nullopt;
}

inline constexpr char kPasswordUsage[] = "--password P | --password-file FILE | TELVORA_PASSWORD=P";

// The peak resident memory of this process, from the kernel's high-water mark of its own
// address space (getrusage would also count what the launching process held before exec).
inline qint64 peakResidentKb()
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

// Prints the job's JSON result with the elapsed time and the peak memory; a failure goes to
// stderr as "command: message" and, with the same figures, to stdout as {"error": message}.
template <typename Job>
int runJob(const QString &command, const QString &folder, QTextStream &out, QTextStream &err, Job job)
{
    QElapsedTimer timer;
    timer.start();
    const auto report = [&](QJsonObject result) {
        result.insert(QStringLiteral("elapsed_ms"), timer.elapsed());
        result.insert(QStringLiteral("peak_kb"), peakResidentKb());
        out << QJsonDocument(result).toJson(QJsonDocument::Compact) << "\n";
    };
    QString failure;
    try {
        openCatalogueDatabase(folder);
        timer.restart();
        QFuture<QJsonObject> future = runInWorker(job);
        future.waitForFinished();
        report(future.result());
        catalogueStore().reset();
        return 0;
    } catch (const AppError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    err << command << ": " << failure << "\n";
    report(QJsonObject{{QStringLiteral("error"), failure}});
    catalogueStore().reset();
    return 1;
}

} // namespace telvora::tool

// telvora-tool: subcommands over the library code, for benchmarks and scripting.

#include "telvora-tool/commands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

void printUsage(QTextStream &out)
{
    out << "Usage: telvora-tool [--help] [--version] <command> [arguments]\n\n"
           "Developer tool of Telvora: runs the library's own code from the command line.\n\n"
           "Options:\n"
           "  --help       Show this help and exit.\n"
           "  --version    Show the version and exit.\n\n"
           "Commands:\n";
    for (const auto &command : telvoraToolCommands())
        out << "  " << command.name.leftJustified(12) << " " << command.summary << "\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvanta"));
    QCoreApplication::setApplicationName(QStringLiteral("Telvora"));
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printUsage(out);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        out << "telvora-tool " << TELVORA_VERSION << "+" << TELVORA_BUILD_NUMBER << "\n";
        return 0;
    }
    const QString name = args.takeFirst();
    for (const auto &command : telvoraToolCommands()) {
        if (command.name == name)
            return command.run(args, out, err);
    }
    err << "telvora-tool: unknown command \"" << name << "\" (see --help)\n";
    return 2;
}

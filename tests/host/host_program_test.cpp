// The Linux host as a program: run with a stand-in entry offscreen, and installed.

#include "host/app_icon.h"
#include "host/host_app.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// The defaults describe a failed run, so a StubRun returned early from runStub does not pass the
// tests' check for NormalExit.
struct StubRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QStringList lines;
    QString errors;
};

// Runs the stub as a child process and blocks until it ends. The root word travels in
// TELVORA_STUB_ROOT, not on the command line, so it cannot show up among the arguments the stub
// prints back.
StubRun runStub(const QByteArray &root, const QStringList &arguments)
{
    QProcess process;
    // The copy of the system environment keeps whatever the child needs to start. The two inserts
    // replace any value of the same name already set there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TELVORA_STUB_ROOT"), QString::fromLatin1(root));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TELVORA_HOST_STUB_PATH), arguments);
    StubRun run;
    // The wait gives false after 60 seconds, and also when the program could not be started. Both
    // cases return the default exit code and CrashExit, with only the error text filled in.
    if (!process.waitForFinished(60'000)) {
        process.kill();
        process.waitForFinished();
        run.errors = QStringLiteral("the program did not end");
        return run;
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    // The output ends in a newline, which would leave an empty last piece: "a\nb\n" becomes two
    // lines, not three.
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Picks the stub's lines of one kind and cuts the kind off: with "loaded ", the line "loaded
// visible=false" gives "visible=false". The order of the output is kept, and no match gives an
// empty list.
QStringList withPrefix(const QStringList &lines, const QString &prefix)
{
    QStringList out;
    for (const QString &line : lines)
        if (line.startsWith(prefix))
            out.append(line.mid(prefix.size()));
    return out;
}

} // namespace

TEST(HostProgram, ShowsTheMainWindowOnceLoadedAndEndsWithZeroWhenItCloses)
{
    const QString twoWords = QStringLiteral("deux mots \u00e9t\u00e9");
    // The environment already selects the offscreen platform, so the last two arguments make no
    // difference to the display. They must be missing from the argument lines compared below.
    const StubRun run = runStub("main", {QStringLiteral("--x"), twoWords, QStringLiteral("-platform"), QStringLiteral("offscreen")});
    // An exit code means something only after a normal exit, hence the assertion before it is
    // compared.
    ASSERT_EQ(run.status, QProcess::NormalExit) << qPrintable(run.errors);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.errors);

    EXPECT_EQ(withPrefix(run.lines, QStringLiteral("names ")),
              QStringList{QStringLiteral("Corvanta|corvanta.com|Telvora|2.0.3+19|telvora")});
    // The stub prints how many sizes the window icon offers, and 0 stands for an icon with none.
    EXPECT_NE(withPrefix(run.lines, QStringLiteral("icon ")), QStringList{QStringLiteral("0")});
    // Without the program path and without the options Qt takes, in UTF-8.
    EXPECT_EQ(withPrefix(run.lines, QStringLiteral("argument ")),
              (QStringList{QString::fromLatin1(QByteArray("--x").toHex()), QString::fromLatin1(twoWords.toUtf8().toHex())}));
    // Hidden when loaded, shown afterwards, with the window's settings and the theme's colour.
    const QStringList loaded = withPrefix(run.lines, QStringLiteral("loaded "));
    // Comparing the whole list also proves that the line was printed exactly once.
    EXPECT_EQ(loaded, QStringList{QStringLiteral("visible=false")});
    const QStringList shown = withPrefix(run.lines, QStringLiteral("shown "));
    ASSERT_EQ(shown.size(), 1) << qPrintable(run.lines.join(QLatin1Char('\n')));
    // The stub joins title, geometry, window colour and theme background with bars. The geometry
    // uses commas inside, so it stays one part.
    const QStringList parts = shown.first().split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("Telvora"));
    EXPECT_EQ(parts[1], QStringLiteral("10,10,1280,720"));
    EXPECT_EQ(parts[2], parts[3]) << "the window colour is the theme's background";
}

TEST(HostProgram, ABrokenRootEndsTheProgramWithOneAndItsReason)
{
    // With this root the engine gets text that is not valid QML, so no root object exists and the
    // stub calls the failure report it was handed.
    const StubRun run = runStub("broken", {});
    ASSERT_EQ(run.status, QProcess::NormalExit) << qPrintable(run.errors);
    EXPECT_EQ(run.exitCode, 1);
    // The stub passes on only the words after the colon. The part before it has to be added by the
    // host, so this checks both halves together.
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Telvora could not start: the main window could not be loaded.")))
        << qPrintable(run.errors);
    // The stub returns before it connects to the window's visibility, so no such line can appear.
    EXPECT_TRUE(withPrefix(run.lines, QStringLiteral("shown ")).isEmpty());
}

TEST(HostArguments, FromUtf8AfterTheProgramPath)
{
    struct Case {
        const char *name;
        std::vector<QByteArray> argv;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"program only", {"telvora_mobile"}, {}},
        {"in order", {"telvora_mobile", "--x", "a b"}, {QStringLiteral("--x"), QStringLiteral("a b")}},
        {"UTF-8", {"telvora_mobile", "cha\xc3\xae" "ne"}, {QStringLiteral("cha\u00eene")}},
    };
    for (const Case &c : cases) {
        std::vector<char *> argv;
        // An argv needs writable characters, which the const cases cannot give. The copies own the
        // bytes behind the pointers, so they must live until entryArguments has returned.
        std::vector<QByteArray> copies = c.argv;
        for (QByteArray &a : copies)
            argv.push_back(a.data());
        EXPECT_EQ(host::entryArguments(static_cast<int>(argv.size()), argv.data()), c.expected) << c.name;
    }
}

TEST(HostIcon, TheMarkOnItsSquareInEveryFormat)
{
    // At 100 pixels a coordinate reads as a percentage of the side. The colours are compared
    // exactly, so the points have to lie well inside a filled area, away from blended edges.
    const QImage image = host::appIconImage(100);
    EXPECT_EQ(image.pixelColor(3, 3), QColor(0xff, 0x5b, 0x3a));   // the square
    EXPECT_EQ(image.pixelColor(50, 35), QColor(0x1c, 0x0b, 0x06)); // the letter's top
    EXPECT_EQ(image.pixelColor(50, 80), QColor(0xff, 0x5b, 0x3a)); // between its legs
    EXPECT_EQ(image.pixelColor(50, 65), QColor(0x1c, 0x0b, 0x06)); // the crossbar

    const QByteArray ico = host::appIconIco(256);
    // An icon file starts with a 6-byte header and one 16-byte entry per image, so with one image
    // the picture begins at byte 22. The assertion also keeps the fixed-offset reads below within
    // the data.
    ASSERT_GT(ico.size(), 22);
    EXPECT_EQ(qFromLittleEndian<quint16>(ico.constData() + 2), 1);  // an icon
    EXPECT_EQ(qFromLittleEndian<quint16>(ico.constData() + 4), 1);  // one image
    // The entry starts at byte 6 and holds the picture's length 8 bytes in, at 14, and its offset
    // 12 bytes in, at 18.
    EXPECT_EQ(qFromLittleEndian<quint32>(ico.constData() + 14), quint32(ico.size() - 22));
    EXPECT_EQ(qFromLittleEndian<quint32>(ico.constData() + 18), 22u);
    const QImage inside = QImage::fromData(ico.mid(22), "PNG");
    EXPECT_EQ(inside.size(), QSize(256, 256));
    // The same spot as (50, 35) in the small image: 90 of 256 is about 35 percent of the height.
    EXPECT_EQ(inside.pixelColor(128, 90), QColor(0x1c, 0x0b, 0x06));

    EXPECT_TRUE(host::appIconSvg().startsWith("<svg "));
}

class HostInstall : public test::TempDirTest {};

TEST_F(HostInstall, PutsTheProgramLibraryDesktopFileAndIconsWhereADesktopFindsThem)
{
    const QString prefix = path(QStringLiteral("prefix"));
    QProcess install;
    // Installs from the build directory, which must already be built. The --prefix option
    // overrides the configured one, so the files land in the test's own folder.
    install.start(QStringLiteral(TELVORA_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(TELVORA_BINARY_DIR), QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(install.waitForFinished(120'000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();

    const QDir root(prefix);
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("bin/telvora_mobile"))).isExecutable());
    // The library folder's name differs between systems, so it comes from the build. The wildcard
    // accepts the plain name as well as names with a version after .so.
    const QStringList libraries = QDir(root.filePath(QStringLiteral(TELVORA_INSTALL_LIBDIR)))
                                      .entryList({QStringLiteral("libtelvora_app.so*")}, QDir::Files);
    EXPECT_FALSE(libraries.isEmpty());

    // A desktop file has the groups and key=value lines of an INI file, so QSettings can read it.
    // If the file is missing, the values come back empty and the comparisons fail.
    QSettings desktop(root.filePath(QStringLiteral("share/applications/telvora.desktop")), QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(desktop.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    EXPECT_EQ(desktop.value(QStringLiteral("Name")).toString(), QStringLiteral("Telvora"));
    EXPECT_EQ(desktop.value(QStringLiteral("Exec")).toString(), QStringLiteral("telvora_mobile"));
    // The icon is named without folder or extension. A desktop looks it up in the icon theme, so
    // the two icon files checked below must carry this base name.
    EXPECT_EQ(desktop.value(QStringLiteral("Icon")).toString(), QStringLiteral("telvora"));
    // The file's name is the one the program announces, so that a desktop joins window and entry.
    EXPECT_STREQ(host::kDesktopFileName, "telvora");

    const QImage png(root.filePath(QStringLiteral("share/icons/hicolor/256x256/apps/telvora.png")));
    EXPECT_EQ(png.size(), QSize(256, 256));
    QFile svg(root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/telvora.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().startsWith("<svg "));

    // The installed program finds the installed library.
    QProcess ldd;
    // ldd prints the path the dynamic loader would choose for each library, which shows whether
    // the program's search path still works after installation.
    ldd.start(QStringLiteral("ldd"), {root.filePath(QStringLiteral("bin/telvora_mobile"))});
    ASSERT_TRUE(ldd.waitForFinished());
    const QString linked = QString::fromUtf8(ldd.readAllStandardOutput());
    // If no line names the library, value(0) gives an empty string and the check below fails
    // instead of reading past the list.
    const QString appLine = linked.split(QLatin1Char('\n')).filter(QStringLiteral("libtelvora_app")).value(0);
    // The temporary folder may be reached through a symbolic link, so the resolved spelling of the
    // prefix is accepted as well as the given one.
    EXPECT_TRUE(appLine.contains(QDir(prefix).canonicalPath()) || appLine.contains(prefix)) << qPrintable(linked);
}

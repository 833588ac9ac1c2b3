// The real program started over a catalogue file whose pages were overwritten where the open does
// not look: the start-up's first channel list meets the damage, the file is made again and the
// program starts, this time and the next.

#include "base/preferences.h"
#include "program_home.h"
#include "sources/playlist_registry.h"
#include "support/async.h"
#include "support/damaged_catalogue.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::pumpUntil;

namespace {

class DamagedCatalogueStart : public telvora::test::TempDirTest {
protected:
    QString catalogueFolder() const
    {
        return QDir(telvora::test::programDataFolder(root())).filePath(QStringLiteral("catalogue"));
    }

    // An active playlist with 50 stored channels, whose catalogue rows' page is then overwritten.
    void storeDamagedCatalogue()
    {
        ASSERT_TRUE(QDir().mkpath(catalogueFolder()));
        {
            FilePreferenceStore prefs(
                QDir(telvora::test::programDataFolder(root())).filePath(QStringLiteral("preferences.json")));
            installPreferences(&prefs);
            PlaylistRegistry::savePlaylists(
                {Playlist{QStringLiteral("100"), QStringLiteral("Sport"), PlaylistSourceType::m3u,
                          QStringLiteral("http://127.0.0.1:9/list.m3u"), 50, std::nullopt}});
            PlaylistRegistry::saveActiveIds({QStringLiteral("100")});
            installPreferences(nullptr);
            PlaylistRegistry::resetCachesForTests();
        }
        ASSERT_TRUE(
            telvora::test::storeDamagedChannelCatalogue(catalogueFolder(), QStringLiteral("tbl_name = 'catalogues'"), 50));
    }

    // Runs the program until its first frame is on screen (true), or until it ends; what it
    // wrote on standard error goes to `errors`.
    bool startsAndShowsItsFirstFrame(QString &errors)
    {
        QProcess program;
        QProcessEnvironment env = telvora::test::programEnvironment(root());
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("telvora.trace.debug=true"));
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TELVORA_APP_PATH), {});
        EXPECT_TRUE(program.waitForStarted());
        const bool shown = pumpUntil(
            [&] {
                errors += QString::fromUtf8(program.readAllStandardError());
                return errors.contains(QStringLiteral("first frame")) || program.state() == QProcess::NotRunning;
            },
            60'000) &&
                           program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished(10'000);
        errors += QString::fromUtf8(program.readAllStandardError());
        return shown;
    }
};

} // namespace

TEST_F(DamagedCatalogueStart, TheProgramStartsOverADamagedCataloguePage)
{
    ASSERT_NO_FATAL_FAILURE(storeDamagedCatalogue());
    for (const char *run : {"first start", "next start"}) {
        SCOPED_TRACE(run);
        QString errors;
        EXPECT_TRUE(startsAndShowsItsFirstFrame(errors)) << errors.toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("could not start"))) << errors.toStdString();
    }
    // An empty, whole file in its place; the playlist stays for its next download.
    DbConnection db(QDir(catalogueFolder()).filePath(QStringLiteral("catalogue.db")));
    EXPECT_EQ(db.query(QStringLiteral("PRAGMA integrity_check")).at(0).text(QStringLiteral("integrity_check")),
              QStringLiteral("ok"));
    EXPECT_EQ(db.queryInteger(QStringLiteral("SELECT count(*) FROM catalogues")), 0);
}

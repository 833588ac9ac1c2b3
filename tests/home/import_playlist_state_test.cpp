#include "home/import_playlist_screen_state.h"
#include "home_fixture.h"
#include "shell/navigation/app_routes.h"
#include "support/async.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

class ImportState : public HomeTest {
protected:
    void SetUp() override
    {
        // The settings route goes in first so that closing the form has a page to return to. The
        // state then takes the top route, which is the form only once the push is done.
        HomeTest::SetUp();
        navigator.start(routes::settings);
        navigator.pushNamedRoute(routes::addPlaylist);
        state = std::make_unique<ImportPlaylistScreenState>();
        state->setActions(&playlists);
        state->setNavigator(&navigator);
        state->setRoute(navigator.top());
    }
    void TearDown() override
    {
        // The state goes first because its close can leave a cancel waiting in the event loop.
        // Running the events here lets that cancel reach the playlists double before the base
        // fixture is torn down.
        state.reset();
        QCoreApplication::processEvents();
        HomeTest::TearDown();
    }

    Navigator navigator{std::make_shared<AppRouteTable>()};
    std::unique_ptr<ImportPlaylistScreenState> state;
};

TEST_F(ImportState, NameCheckOnTheTrimmedNameInBothLanguages)
{
    playlists.takenNames = {QStringLiteral("Sport TV")};
    struct Case {
        const char *name;
        const char *english;
        const char *french;
    };
    // The taken name is "Sport TV". "sport tv" clashes because case is ignored, and "  Sport TV "
    // because the blanks are trimmed before the comparison. A name of blanks alone trims to
    // nothing and counts as missing.
    const Case cases[] = {
        {"", "Name required", "Nom requis"},
        {"   ", "Name required", "Nom requis"},
        {"sport tv", "This name is already used by another playlist", "Ce nom est déjà utilisé par une autre playlist"},
        {"  Sport TV ", "This name is already used by another playlist",
         "Ce nom est déjà utilisé par une autre playlist"},
        {"Films", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto english = validatePlaylistName(lookupAppLocalizations(QStringLiteral("en")), playlists,
                                                  QString::fromUtf8(c.name));
        const auto french = validatePlaylistName(lookupAppLocalizations(QStringLiteral("fr")), playlists,
                                                 QString::fromUtf8(c.name));
        // A valid name may give no value at all; value_or turns that into the empty text the table
        // expects.
        EXPECT_EQ(english.value_or(QString()), QString::fromUtf8(c.english));
        EXPECT_EQ(french.value_or(QString()), QString::fromUtf8(c.french));
    }
}

TEST_F(ImportState, ABlankNameShowsNameRequiredAndCallsNothingUntilItIsFixed)
{
    runTask(state->connectXtream(QStringLiteral("  "), QStringLiteral("http://h:8000"), QStringLiteral("u"),
                                 QStringLiteral("p")));
    EXPECT_EQ(state->xtreamNameError(), QStringLiteral("Name required"));
    EXPECT_TRUE(playlists.calls.isEmpty());

    runTask(state->connectXtream(QStringLiteral(" Home "), QStringLiteral(" http://h:8000 "), QStringLiteral(" u "),
                                 QStringLiteral("  secret  ")));
    EXPECT_EQ(state->xtreamNameError(), QString());
    // Blanks around every field go, the password's too.
    EXPECT_EQ(playlists.calls, QStringList{QStringLiteral("xtream:Home|http://h:8000|u|secret")});
}

TEST_F(ImportState, MissingFieldsStartNothingAndShowNoMessage)
{
    // A password of three blanks trims to empty and counts as missing, like the blank link below.
    // Both names are valid, so the name errors must stay empty too.
    runTask(state->connectXtream(QStringLiteral("Home"), QStringLiteral("http://h"), QStringLiteral("u"),
                                 QStringLiteral("   ")));
    runTask(state->submitM3u(QStringLiteral("Home"), QStringLiteral("  ")));
    EXPECT_TRUE(playlists.calls.isEmpty());
    EXPECT_EQ(state->xtreamNameError(), QString());
    EXPECT_EQ(state->m3uNameError(), QString());
    EXPECT_EQ(state->formError(), QString());
}

TEST_F(ImportState, WhileBusyTheDoneKeysDoNothing)
{
    playlists.isBusy = true;
    playlists.publish();
    EXPECT_TRUE(state->busy());
    state->doneOnLink(QStringLiteral("Home"), QStringLiteral("http://h/list.m3u"));
    state->doneOnPassword(QStringLiteral("Home"), QStringLiteral("http://h"), QStringLiteral("u"), QStringLiteral("p"));
    // The done keys return no task to wait for, so pending events are run before checking that
    // nothing was sent.
    QCoreApplication::processEvents();
    EXPECT_TRUE(playlists.calls.isEmpty());

    // No publish() follows, so the next key press has to look at the current busy flag rather than
    // one remembered from the last publish.
    playlists.isBusy = false;
    state->doneOnLink(QStringLiteral("Home"), QStringLiteral(" http://h/list.m3u "));
    EXPECT_EQ(playlists.calls, QStringList{QStringLiteral("m3u:Home|http://h/list.m3u")});
}

TEST_F(ImportState, ASuccessfulAddClosesTheScreenAndAFailedOneKeepsIt)
{
    // With an error set the add counts as failed and the form's route stays. Clearing it lets the
    // same submission succeed and pop that route.
    playlists.error = QStringLiteral("Couldn't load the playlist.");
    runTask(state->submitM3u(QStringLiteral("Home"), QStringLiteral("http://h/a.m3u")));
    EXPECT_EQ(navigator.routeNames(), (QStringList{routes::settings, routes::addPlaylist}));

    playlists.error.reset();
    runTask(state->submitM3u(QStringLiteral("Home"), QStringLiteral("http://h/a.m3u")));
    EXPECT_EQ(navigator.routeNames(), QStringList{routes::settings});
}

TEST_F(ImportState, AnAddsErrorShowsOnlyUnderTheFormThatStartedIt)
{
    playlists.error = QStringLiteral("Couldn't connect to the Xtream server.");
    // Both forms read one shared error. It is already set here, yet stays hidden because neither
    // form has started an add; the later M3U add moves the message over and empties the Xtream
    // side.
    EXPECT_EQ(state->xtreamFormError(), QString());
    runTask(state->connectXtream(QStringLiteral("Home"), QStringLiteral("http://h"), QStringLiteral("u"),
                                 QStringLiteral("p")));
    EXPECT_EQ(state->xtreamFormError(), QStringLiteral("Couldn't connect to the Xtream server."));
    EXPECT_EQ(state->m3uFormError(), QString());

    playlists.error = QStringLiteral("Couldn't load the playlist.");
    runTask(state->submitM3u(QStringLiteral("Home"), QStringLiteral("http://h/a.m3u")));
    EXPECT_EQ(state->m3uFormError(), QStringLiteral("Couldn't load the playlist."));
    EXPECT_EQ(state->xtreamFormError(), QString());
}

TEST_F(ImportState, TheLinkTestIgnoresTheNameAndShowsItsResult)
{
    state->testLink(QStringLiteral("  "));
    state->testLink(QStringLiteral(" http://h/a.m3u "));
    // The blank link sent nothing, so only the trimmed second one is logged. Its result stays
    // hidden until one is published.
    EXPECT_EQ(playlists.calls, QStringList{QStringLiteral("test:http://h/a.m3u")});
    EXPECT_FALSE(state->testShown());

    // Zero is a result, unlike an unset value: the link answered, so the test is shown as passed
    // with no channels.
    playlists.tested = 0;
    playlists.publish();
    EXPECT_TRUE(state->testShown());
    EXPECT_FALSE(state->testFailed());
    EXPECT_EQ(state->testTitle(), QStringLiteral("No channels detected"));
    EXPECT_EQ(state->testDetail(), QStringLiteral("The link works correctly."));
    EXPECT_EQ(state->importText(), QStringLiteral("Import 0 channels"));
    language.choose(QStringLiteral("fr"));
    EXPECT_EQ(state->importText(), QString::fromUtf8("Importer 0 chaînes"));

    // The count is cleared so that only the failure is set. Its text becomes the title as it
    // stands, with no detail line.
    playlists.tested.reset();
    playlists.testFailure = QStringLiteral("Lien injoignable.");
    playlists.publish();
    EXPECT_TRUE(state->testFailed());
    EXPECT_EQ(state->testTitle(), QStringLiteral("Lien injoignable."));
    EXPECT_EQ(state->testDetail(), QString());
}

TEST_F(ImportState, ClosingCancelsTheFormRequestsOnceRightAfterTheCurrentTask)
{
    state->close();
    EXPECT_EQ(navigator.routeNames(), QStringList{routes::settings});
    // The page goes with its route; its state with it.
    state.reset();
    EXPECT_EQ(playlists.count(QStringLiteral("cancel")), 0);
    // The cancel runs after the state is destroyed, so it can't depend on that object. The second
    // round of events would reveal a repeated cancel.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(playlists.calls, QStringList{QStringLiteral("cancel")});
}

} // namespace
} // namespace telvora::test

/*
 * Checks the settings screen's state: the account card, sign-out, the playlist cards with their
 * refresh, toggle and delete actions, and the version line. Most tests change a playlists test
 * double or the auth object, call the state, then read the cards, the notice text or the logged
 * calls. Sign-out talks to a local HTTP server, and the failed deletion uses the real registry,
 * service and preference file. Slow work is held by a promise or a gate so that a test can act
 * while it is pending.
 */
#include "account/account_config.h"
#include "account/stored_user.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/stored_catalogue_lists.h"
#include "home/settings_screen_state.h"
#include "home_fixture.h"
#include "library/channels_holder.h"
#include "shell/navigation/app_routes.h"
#include "sources/playlist_registry.h"
#include "sources/playlist_service.h"
#include "support/async.h"
#include "support/file_size_limit.h"
#include "support/http_test_server.h"
#include "support/recording_playlist_data.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaProperty>
#include <QPromise>

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

// Starts with settings as the only route, so a confirmation dialog brings the depth to 2. The
// state is destroyed before the base fixture because it was handed the playlists and auth objects
// that live there.
class SettingsState : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        navigator.start(routes::settings);
        state = std::make_unique<SettingsScreenState>();
        state->setActions(&playlists);
        state->setAuth(&auth);
        state->setNavigator(&navigator);
        state->setRoute(navigator.top());
    }
    void TearDown() override
    {
        state.reset();
        HomeTest::TearDown();
    }
    // Collects one property from the cards in display order, looked up by name through Qt's
    // meta-object. Values come back as text, so a boolean reads "true" or "false". The name must
    // be a declared property of PlaylistCardFields.
    QStringList cardField(const char *field) const
    {
        QStringList values;
        const QMetaProperty property =
            PlaylistCardFields::staticMetaObject.property(PlaylistCardFields::staticMetaObject.indexOfProperty(field));
        for (const PlaylistCardFields &card : state->cards())
            values.append(property.readOnGadget(&card).toString());
        return values;
    }
    // Leaves the screen as a destination switch does.
    void leave()
    {
        navigator.pushNamedAlone(routes::films);
        state.reset();
    }

    Navigator navigator{std::make_shared<AppRouteTable>()};
    std::unique_ptr<SettingsScreenState> state;
};

TEST_F(SettingsState, NoUserGivesNoAccountCard)
{
    EXPECT_FALSE(state->hasUser());
    // The state exists before the sign-in, so it has to follow later auth changes. "zoé martin"
    // gives "ZM": the first letter of both words, in capitals.
    signIn(QStringLiteral("zoé martin"));
    EXPECT_TRUE(state->hasUser());
    EXPECT_EQ(state->initials(), QString::fromUtf8("ZM"));
    EXPECT_EQ(state->userEmail(), QStringLiteral("zoe@example.org"));
    runTask(auth.setStatus(AuthenticationStatus::unauthenticated));
    EXPECT_FALSE(state->hasUser());
}

TEST_F(SettingsState, SignOutEndsTheSessionAtTheServiceWithoutWaitingForIt)
{
    HttpTestServer service;
    AccountClientSettings settings;
    // Account requests now go to the local server. The override is shared beyond this test, which
    // is why the last line removes it.
    settings.baseUrl = service.url("/api/v1").toString();
    setAccountClientSettingsForTests(settings);
    // Holds back the first logout's answer. It is still held during the second case and is
    // released after the loop.
    HttpGate late;
    const struct {
        const char *name;
        HttpAnswer answer;
    } cases[] = {
        {"an answer that is late", HttpAnswer::json(R"({"success":true})").heldBy(late)},
        {"a failure", HttpAnswer::json(R"({"message":"down"})").withStatus(500)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.route("POST", "/api/v1/logout", c.answer);
        // Requests add up across the cases: the first waits for a total of 1, the second starts
        // from 1 and waits for 2. A held request counts as soon as it arrives, before its answer.
        const qsizetype before = service.requests("/api/v1/logout").size();
        runTask(auth.setStatus(AuthenticationStatus::authenticated,
                               AccountUser{7, QStringLiteral("Zoé"), QStringLiteral("zoe@example.org"), false,
                                           QStringLiteral("tok-7"), false}));
        state->signOut();
        // Signed out here at once, whatever the service does.
        EXPECT_EQ(auth.state().status, AuthenticationStatus::unauthenticated);
        EXPECT_FALSE(state->hasUser());
        ASSERT_TRUE(service.waitForRequests("/api/v1/logout", int(before) + 1));
        // The user is already gone locally, so the token has to be taken before the session is
        // cleared for the logout to carry it.
        EXPECT_EQ(service.requests("/api/v1/logout").last().header("Authorization"), QByteArray("Bearer tok-7"));
        EXPECT_FALSE(loadStoredUser().has_value());
        EXPECT_EQ(auth.state().status, AuthenticationStatus::unauthenticated);
    }
    // The held answer is let go and its request finished before the server and the gate leave
    // scope.
    late.release();
    EXPECT_TRUE(pumpUntil([&] { return service.inFlight("POST", "/api/v1/logout") == 0; }));
    setAccountClientSettingsForTests(std::nullopt);
}

TEST_F(SettingsState, CardsAndTheNoteForNoneOneAndTwoPlaylists)
{
    struct Case {
        QList<Playlist> list;
        bool loading;
        QStringList names;
        QString note;
    };
    const QString together = QStringLiteral(
        "Checked playlists are active: their channels, films and series are shown together.");
    // The note needs at least two playlists. One playlist gives none even while loading; with two,
    // loading replaces the "shown together" text by the combining one.
    const Case cases[] = {
        {{}, false, {}, QString()},
        {{playlist("1", "One", 3)}, true, {QStringLiteral("One")}, QString()},
        {{playlist("1", "One", 3), playlist("2", "Two")}, false, {QStringLiteral("One"), QStringLiteral("Two")},
         together},
        {{playlist("1", "One", 3), playlist("2", "Two")}, true, {QStringLiteral("One"), QStringLiteral("Two")},
         QString::fromUtf8("Combining playlists…")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.join(',').toStdString());
        playlists.list = c.list;
        playlists.active = {QStringLiteral("2")};
        playlists.isLoading = c.loading;
        playlists.publish();
        EXPECT_EQ(cardField("name"), c.names);
        EXPECT_EQ(state->playlistsNote(), c.note);
    }
    // The last case is still in place: two cards, with only playlist 2 active.
    EXPECT_EQ(cardField("active"), (QStringList{QStringLiteral("false"), QStringLiteral("true")}));
    // Playlist "One" was built with 3 channels and "Two" with none. Zero takes the plural in
    // English but the singular in French, hence "0 chaîne" below.
    EXPECT_EQ(cardField("sourceLine"), (QStringList{QString::fromUtf8("Xtream · 3 channels"),
                                                    QString::fromUtf8("Xtream · 0 channels")}));
    // Nothing is published after the switch, so the texts must follow the language by themselves.
    language.choose(QStringLiteral("fr"));
    EXPECT_EQ(state->playlistsNote(), QString::fromUtf8("Fusion des playlists…"));
    EXPECT_EQ(cardField("sourceLine").last(), QString::fromUtf8("Xtream · 0 chaîne"));
}

TEST_F(SettingsState, OneCardRefreshAtATimeWithTheNameItStartedWith)
{
    playlists.list = {playlist("1", "Sport"), playlist("2", "Films")};
    playlists.active = {QStringLiteral("1"), QStringLiteral("2")};
    // The refresh waits on this future, which keeps it unfinished until the test adds a result.
    // That leaves time to try a second refresh and to rename the playlist.
    QPromise<bool> gate;
    gate.start();
    playlists.refreshGate = gate.future();

    state->refreshCard(QStringLiteral("1"));
    EXPECT_EQ(cardField("refreshing"), (QStringList{QStringLiteral("true"), QStringLiteral("false")}));
    // Ignored while the first refresh runs: no second call is logged and the busy mark stays on
    // card 1.
    state->refreshCard(QStringLiteral("2"));
    EXPECT_EQ(playlists.calls, QStringList{QStringLiteral("refresh:1")});
    EXPECT_EQ(cardField("refreshing"), (QStringList{QStringLiteral("true"), QStringLiteral("false")}));

    // The notice still says "Sport", so the name is taken when the refresh starts and not looked
    // up again at the end.
    playlists.list[0].name = QStringLiteral("Renamed");
    // The result has to come before finish(), since a finished promise takes no more results.
    gate.addResult(true);
    gate.finish();
    ASSERT_TRUE(pumpUntil([&] { return !state->refreshingPlaylistId(); }));
    EXPECT_EQ(noticeText(), QString::fromUtf8("“Sport” is up to date."));
}

TEST_F(SettingsState, RefreshNoticesInBothLanguages)
{
    playlists.list = {playlist("1", "Sport")};
    struct Case {
        const char *language;
        bool refreshed;
        bool diskFull;
        const char *notice;
    };
    // A full disk adds its reason to the failure text. The two rows without that flag give the
    // short failure text.
    const Case cases[] = {
        {"en", true, false, "“Sport” is up to date."},
        {"fr", true, false, "« Sport » est à jour."},
        {"en", false, false, "Couldn't refresh “Sport”."},
        {"fr", false, false, "Actualisation de « Sport » impossible."},
        {"en", false, true, "Couldn't refresh “Sport”. Not enough disk space to save the catalogue."},
        {"fr", false, true, "Actualisation de « Sport » impossible. Espace disque insuffisant pour enregistrer le catalogue."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notice);
        language.choose(QString::fromLatin1(c.language));
        playlists.refreshResult = c.refreshed;
        playlists.refreshDiskFull = c.diskFull;
        runTask(state->refreshPlaylistFromCard(QStringLiteral("1")));
        EXPECT_EQ(noticeText(), QString::fromUtf8(c.notice));
        EXPECT_FALSE(state->refreshingPlaylistId());
        // Clears the way for the next row, whose notice would otherwise queue behind this one and
        // leave the old text showing.
        app.notices()->hideCurrent();
    }
}

TEST_F(SettingsState, CardResultsWaitBehindTheCurrentNotice)
{
    playlists.list = {playlist("1", "Sport")};
    // Occupies the notice area first. The refresh result must neither replace this text nor get
    // lost, and appears once it is hidden.
    app.notices()->showSnack(QStringLiteral("Parental code set."));
    runTask(state->refreshPlaylistFromCard(QStringLiteral("1")));
    EXPECT_EQ(noticeText(), QStringLiteral("Parental code set."));
    app.notices()->hideCurrent();
    EXPECT_EQ(noticeText(), QString::fromUtf8("“Sport” is up to date."));
}

TEST_F(SettingsState, ARefusedToggleShowsItsNoticeInBothLanguages)
{
    playlists.list = {playlist("1", "Sport")};
    playlists.active = {QStringLiteral("1")};
    // An accepted toggle is silent; only a refusal is told.
    runTask(state->togglePlaylistFromCard(QStringLiteral("1")));
    EXPECT_EQ(noticeText(), QString());

    playlists.refuseToggle = true;
    runTask(state->togglePlaylistFromCard(QStringLiteral("1")));
    EXPECT_EQ(noticeText(), QStringLiteral("At least one playlist must stay active."));
    app.notices()->hideCurrent();
    language.choose(QStringLiteral("fr"));
    runTask(state->togglePlaylistFromCard(QStringLiteral("1")));
    EXPECT_EQ(noticeText(), QStringLiteral("Au moins une playlist doit rester active."));
    // One accepted and two refused toggles: the state passes the request on even for the last
    // active playlist and leaves the refusal to the playlists object.
    EXPECT_EQ(playlists.count(QStringLiteral("toggle:1")), 3);
}

TEST_F(SettingsState, ARefreshEndingAfterTheScreenClosedShowsNothing)
{
    playlists.list = {playlist("1", "Sport")};
    QPromise<bool> gate;
    gate.start();
    playlists.refreshGate = gate.future();
    state->refreshCard(QStringLiteral("1"));
    // The state is destroyed while its refresh still waits on the gate, so the rest of that work
    // runs without a screen.
    leave();
    gate.addResult(true);
    gate.finish();
    // The condition can't come true, so this runs events for the full 50 ms and gives a late
    // notice time to appear.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(noticeText(), QString());
}

TEST_F(SettingsState, DeletionAsksFirstAndDeletesNothingOnceTheScreenHasClosed)
{
    playlists.list = {playlist("1", "Sport")};
    state->deleteCard(QStringLiteral("1"));
    // Asking adds a dialog route above settings. Its arguments carry the texts, and the value it
    // is popped with is the user's answer.
    ASSERT_EQ(navigator.depth(), 2);
    Route *dialog = navigator.top();
    EXPECT_EQ(dialog->arguments().value(QStringLiteral("title")).toString(), QStringLiteral("Delete playlist?"));
    EXPECT_EQ(dialog->arguments().value(QStringLiteral("message")).toString(),
              QString::fromUtf8("“Sport” and its channels will be removed from this device. This can't be undone."));
    EXPECT_EQ(dialog->arguments().value(QStringLiteral("confirmLabel")).toString(), QStringLiteral("Delete"));
    EXPECT_TRUE(dialog->arguments().value(QStringLiteral("destructive")).toBool());
    // Answering resumes the deletion later, through the event loop, so the removal is waited for.
    navigator.popRoute(dialog, true);
    ASSERT_TRUE(pumpUntil([&] { return playlists.count(QStringLiteral("remove:")) == 1; }));

    language.choose(QStringLiteral("fr"));
    state->deleteCard(QStringLiteral("1"));
    dialog = navigator.top();
    EXPECT_EQ(dialog->arguments().value(QStringLiteral("title")).toString(),
              QString::fromUtf8("Supprimer la playlist\u00a0?"));
    // The screen closes while its dialog is open (its route stays below the dialog), then the
    // dialog answers yes.
    state.reset();
    navigator.popRoute(dialog, true);
    pumpUntil([] { return false; }, 50);
    // The count is still the one from the first deletion; the second yes adds none.
    EXPECT_EQ(playlists.count(QStringLiteral("remove:")), 1);
}

// The deletion's write fails on a full disk: the user is told, the card stays, and so does
// everything stored under the playlist (its place in the file, its login, the library's data).
TEST_F(SettingsState, ADeletionThatCannotBeSavedIsToldAndThePlaylistStays)
{
    // The real catalogue and registry are set up here in place of the double. The registry's
    // caches are dropped so that it reads from the preference store installed below.
    catalogueFolderInit();
    openCatalogueDatabase(catalogueFolderPath());
    PlaylistRegistry::resetCachesForTests();
    const QString file = path(QStringLiteral("support/preferences.json"));
    // Backed by a real file, so that a failed write is a real one and the bytes on disk can be
    // compared.
    FilePreferenceStore stored(file);
    installPreferences(&stored);
    PlaylistRegistry::savePlaylists({playlist("1", "Sport"), playlist("2", "News")});
    PlaylistRegistry::setOnlyActive(QStringLiteral("1"));
    runTask(PlaylistRegistry::saveCredentials(QStringLiteral("1"), XtreamCredentials{"http://h", "u", "p"}));
    // An unreadable file gives empty bytes. The check for "Sport" before each deletion keeps two
    // empty reads from passing as an unchanged file.
    const auto readFile = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    PlaylistService service;
    RecordingPlaylistData library;
    {
        // Declared after the service and the library it uses, so it is destroyed before them.
        ChannelsHolder holder(service, library);
        state->setActions(&holder);
        const std::pair<const char *, const char *> cases[] = {
            {"en", "Couldn't delete “Sport”: the change could not be saved."},
            {"fr", "Suppression de « Sport » impossible : la modification n’a pas pu être enregistrée."},
        };
        for (const auto &[code, text] : cases) {
            SCOPED_TRACE(code);
            language.choose(QString::fromLatin1(code));
            const QByteArray before = readFile();
            ASSERT_TRUE(before.contains("Sport"));
            state->deleteCard(QStringLiteral("1"));
            ASSERT_EQ(navigator.depth(), 2);
            {
                // The limit lasts as long as this object. The dialog is answered and the notice
                // awaited inside the block, so the deletion's write happens under the limit; the
                // check that it is active matters because the write would otherwise succeed.
                FileSizeLimit full(16);
                ASSERT_TRUE(full.active());
                navigator.popRoute(navigator.top(), true);
                EXPECT_TRUE(pumpUntil([&] { return !noticeText().isEmpty(); }));
            }
            EXPECT_EQ(noticeText(), QString::fromUtf8(text));
            EXPECT_EQ(cardField("playlistId"), QStringList({"1", "2"}));
            // An empty log shows that the library's data isn't touched before the playlist change
            // has been saved.
            EXPECT_TRUE(library.calls.isEmpty());
            EXPECT_TRUE(PlaylistRegistry::credentialsOf(QStringLiteral("1")).has_value());
            EXPECT_EQ(readFile(), before);
            // The wait above ends on any notice text, so a leftover one would end the French pass
            // before its deletion had failed.
            app.notices()->hideCurrent();
        }
        // The holder dies at the end of this block while the state lives on, so the state has to
        // let go of it first.
        state->setActions(nullptr);
    }
    // The fixture's own preferences return before the local store is destroyed. Emptying the
    // caches and the catalogue store keeps this test's playlists out of later tests.
    installPreferences(&prefs);
    PlaylistRegistry::resetCachesForTests();
    catalogueListCaches().clear();
    catalogueStore().reset();
}

TEST_F(SettingsState, TheVersionLineComesOnceTheVersionIsKnown)
{
    // The version arrives through the event loop. Until then the line is empty rather than a
    // half-filled "v (19)", and versionLine gives the same empty text when the version is missing.
    EXPECT_EQ(state->versionText(), QString());
    ASSERT_TRUE(pumpUntil([&] { return !state->versionText().isEmpty(); }));
    EXPECT_EQ(state->versionText(), versionLine(QStringLiteral(TELVORA_VERSION), QStringLiteral(TELVORA_BUILD_NUMBER)));
    EXPECT_EQ(versionLine(QStringLiteral("2.0.3"), QStringLiteral("19")), QStringLiteral("v2.0.3 (19)"));
    EXPECT_EQ(versionLine(QString(), QStringLiteral("19")), QString());
}

} // namespace
} // namespace telvora::test

/*
 * Gives a test a running set of app services without a window or a real playlist service. The
 * fake's state is public fields that a test sets directly and the screens read through the
 * overridden getters; listeners hear of a change once publish() is called. SetUp installs the
 * fixture's own clock, scheduler and App for the whole process and TearDown takes them out again.
 * A derived fixture must therefore call both, doing its own set-up after the base one and its own
 * tear-down before it.
 */
#pragma once
// The home screens' tests: fresh stores, the App with its language and theme holders, a manual
// clock and scheduler, and a channels holder faked behind PlaylistActions whose operations
// can be held open and record what they were asked.

#include "account/auth_holder.h"
#include "base/clock.h"
#include "base/scheduler.h"
#include "catalogue/catalogue_space.h"
#include "library/playlist_actions.h"
#include "shell/app.h"
#include "shell/display_settings.h"
#include "shell/focus/focus_highlight_mode.h"
#include "support/async.h"
#include "support/stores.h"

#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QStringList>

namespace telvora::test {

// The operations record and answer but leave list and active alone, so a removed playlist is still
// listed until the test takes it out itself.
class FakePlaylistActions final : public PlaylistActions {
public:
    QList<Playlist> list;
    QStringList active;
    bool isLoading = false;
    bool isBusy = false;
    std::optional<QString> error;
    std::optional<qint64> tested;
    std::optional<QString> testFailure;
    QStringList takenNames;
    // Makes a toggle answer false; the request is still recorded.
    bool refuseToggle = false;
    // When set, refreshes wait for it and answer its result.
    std::optional<QFuture<bool>> refreshGate;
    bool refreshResult = true;
    // Wins over refreshGate and refreshResult: the refresh throws before it looks at either.
    bool refreshDiskFull = false;
    // What was asked, in order: "toggle:id", "refresh:id", "remove:id", "m3u:name|link",
    // "xtream:name|host|user|password", "test:link", "cancel".
    QStringList calls;

    // Emits both signals whichever field was set, so a listener to either one reads again.
    void publish()
    {
        Q_EMIT changed();
        Q_EMIT playlistsChanged();
    }
    // Matches by prefix, so "refresh:1" also counts "refresh:12"; pass a bare word such as
    // "cancel" or "refresh:" to count a kind of request.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &call : calls)
            n += call.startsWith(prefix) ? 1 : 0;
        return n;
    }

    QList<Playlist> playlists() const override { return list; }
    QStringList activeIds() const override { return active; }
    bool loading() const override { return isLoading; }
    bool busy() const override { return isBusy; }
    std::optional<QString> formError() const override { return error; }
    std::optional<qint64> testedCount() const override { return tested; }
    std::optional<QString> testError() const override { return testFailure; }
    // Ignores case but does not trim: with "Sport" taken, "SPORT" is refused and "Sport " is not.
    bool isNameTaken(const QString &name) const override
    {
        for (const QString &taken : takenNames)
            if (taken.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    QCoro::Task<bool> toggleActivePlaylist(QString playlistId) override
    {
        calls.append(QStringLiteral("toggle:") + playlistId);
        co_return !refuseToggle;
    }
    // A QCoro task runs at once up to its first suspension, so the request is on record when the
    // call returns, even if the gate then holds the answer back. The disk error is thrown inside
    // the coroutine and so reaches the caller when it awaits the task.
    QCoro::Task<bool> refreshPlaylist(QString playlistId) override
    {
        calls.append(QStringLiteral("refresh:") + playlistId);
        if (refreshDiskFull)
            throw CatalogueDiskFullError();
        if (refreshGate)
            co_return co_await *refreshGate;
        co_return refreshResult;
    }
    // The co_return is what makes this a coroutine; without it the function would have to build
    // and return a task itself.
    QCoro::Task<void> removePlaylist(QString playlistId) override
    {
        calls.append(QStringLiteral("remove:") + playlistId);
        co_return;
    }
    QCoro::Task<void> addM3uPlaylist(QString link, QString name) override
    {
        calls.append(QStringLiteral("m3u:") + name + QLatin1Char('|') + link);
        co_return;
    }
    QCoro::Task<void> addXtreamPlaylist(XtreamCredentials credentials, QString name) override
    {
        calls.append(QStringLiteral("xtream:") + name + QLatin1Char('|') + credentials.host + QLatin1Char('|') +
                     credentials.username + QLatin1Char('|') + credentials.password);
        co_return;
    }
    QCoro::Task<void> testM3uLink(QString link) override
    {
        calls.append(QStringLiteral("test:") + link);
        co_return;
    }
    void cancelFormRequests() override { calls.append(QStringLiteral("cancel")); }
};

// The last field is the account's expiry; left empty, the playlist has no expiry line.
inline Playlist playlist(const QString &id, const QString &name, qint64 channels = 0,
                         PlaylistSourceType type = PlaylistSourceType::xtream)
{
    return Playlist{id, name, type, std::nullopt, channels, std::nullopt};
}

class HomeTest : public StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        setAppClock(&clock);
        setAppScheduler(&scheduler);
        app.setLanguageHolder(&language);
        app.setThemeModeHolder(&theme);
        app.setDensity(&density);
        App::install(&app);
        FocusHighlightMode::registerGlobal();
        // The mode belongs to a shared instance, so it is set for each test instead of carrying
        // over from the one before.
        FocusHighlightMode::instance().setTraditional(true);
        // Pins the language so that expected texts do not depend on the machine's own.
        language.choose(QStringLiteral("en"));
    }
    void TearDown() override
    {
        // Hiding one notice can bring up the next in the queue, so this repeats until none shows,
        // while the app, clock and scheduler are still installed.
        while (app.notices()->showing())
            app.notices()->hideCurrent();
        App::install(nullptr);
        setAppScheduler(nullptr);
        setAppClock(nullptr);
        StoresTest::TearDown();
    }
    // Calling it again replaces the signed-in user, which is how a test changes the name.
    void signIn(const QString &name)
    {
        runTask(auth.setStatus(AuthenticationStatus::authenticated,
                               AccountUser{7, name, QStringLiteral("zoe@example.org"), false, std::nullopt, false}));
    }
    // The notice showing now and the ones queued behind it are not readable one by one: the
    // centre shows the first and queues the rest.
    QString noticeText() const { return app.notices()->showing() ? app.notices()->text() : QString(); }

    // Declaration order matters: the scheduler takes the clock's address and App is handed the
    // holders, so each is declared after what it uses and destroyed before it.
    ManualClock clock;
    ManualScheduler scheduler{&clock};
    LanguageHolder language{prefs};
    ThemeModeHolder theme{prefs};
    UiDensityNotifier density{prefs};
    App app;
    AuthHolder auth;
    FakePlaylistActions playlists;
};

} // namespace telvora::test

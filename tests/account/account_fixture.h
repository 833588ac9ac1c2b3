#pragma once
// A fake account service on the test server, an in-memory keyring that records every blob it
// is given, and a manual clock.

#include "account/account_config.h"
#include "account/auth_holder.h"
#include "account/stored_user.h"
#include "base/clock.h"
#include "base/secure_store.h"
#include "shell/app.h"
#include "shell/display_settings.h"
#include "shell/localization.h"
#include "shell/theme.h"
#include "shell/ui/notice_center.h"
#include "support/async.h"
#include "support/http_test_server.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace telvora::test {

// Records the map of every write, so tests can see the order in which keys reached the store.
class RecordingSecureBackend final : public SecureBackend {
public:
    std::optional<QByteArray> blob;
    QList<QMap<QString, QString>> written; // one map per write; an empty map for a removal

    QCoro::Task<ReadResult> read() override
    {
        co_return blob ? ReadResult{Status::ok, *blob} : ReadResult{Status::notFound, {}};
    }
    QCoro::Task<Status> write(QByteArray data) override
    {
        blob = data;
        written.append(decodeSecureBlob(data));
        co_return Status::ok;
    }
    QCoro::Task<Status> remove() override
    {
        blob.reset();
        written.append(QMap<QString, QString>());
        co_return Status::ok;
    }
    QMap<QString, QString> stored() const { return blob ? decodeSecureBlob(*blob) : QMap<QString, QString>{}; }
};

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        closeSecureStoreForTests();
        backend = std::make_shared<RecordingSecureBackend>();
        runTask(loadSecureStore(backend));
        AccountClientSettings settings;
        settings.baseUrl = server.url("/api/v1").toString();
        setAccountClientSettingsForTests(settings);
        setCurrentLanguageCode(QStringLiteral("fr"));
        setAppClock(&clock);
    }

    void TearDown() override
    {
        setAppClock(nullptr);
        setCurrentLanguageCode(std::nullopt);
        setAccountClientSettingsForTests(std::nullopt);
        closeSecureStoreForTests();
    }

    // Shortens the client's time limits for the clients made after the call.
    void setTimeLimits(int connectMs, int receiveMs)
    {
        AccountClientSettings settings = accountClientSettings();
        settings.connectTimeoutMs = connectMs;
        settings.receiveTimeoutMs = receiveMs;
        setAccountClientSettingsForTests(settings);
    }

    void answer(const QByteArray &path, const HttpAnswer &reply, const QByteArray &method = "POST")
    {
        server.route(method, "/api/v1" + path, reply);
    }
    void answer(const QByteArray &path, const QList<HttpAnswer> &replies)
    {
        server.route("POST", "/api/v1" + path, replies);
    }
    QList<HttpRequestRecord> requests(const QByteArray &path) const { return server.requests("/api/v1" + path); }

    static AccountUser user(qint64 id = 7, std::optional<QString> token = QStringLiteral("old-token"))
    {
        AccountUser u;
        u.id = id;
        u.name = QStringLiteral("Zoé");
        u.email = QStringLiteral("zoe@example.org");
        u.token = std::move(token);
        return u;
    }

    // A signed-in session, as a sign-in leaves it.
    void signIn(AuthHolder &holder, const AccountUser &who = user())
    {
        runTask(holder.setStatus(AuthenticationStatus::authenticated, who));
        backend->written.clear();
    }

    HttpTestServer server;
    std::shared_ptr<RecordingSecureBackend> backend;
    ManualClock clock;
};

// The same with the application object of the screens installed: fonts, theme, language.
class AccountAppTest : public AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        ASSERT_TRUE(loadAppFonts());
        app.setThemeModeHolder(&mode);
        app.setLanguageHolder(&language);
        App::install(&app);
    }
    void TearDown() override
    {
        while (app.notices()->showing())
            app.notices()->hideCurrent();
        App::install(nullptr);
        AccountTest::TearDown();
    }

    MemoryPreferenceStore preferences;
    ThemeModeHolder mode{preferences};
    LanguageHolder language{preferences};
    App app;
    AuthHolder auth;
};

} // namespace telvora::test

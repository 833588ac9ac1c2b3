#include "account/startup_screen_state.h"
#include "account_fixture.h"
#include "shell/app.h"
#include "shell/display_settings.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"
#include "shell/theme.h"

#include <QPromise>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace telvora::test {
namespace {

// A channels holder whose refresh never ends while the screen is looked at.
class WaitingCatalogue final : public StartupCatalogue {
public:
    explicit WaitingCatalogue(bool playlistsWithoutChannels) : m_refreshing(playlistsWithoutChannels)
    {
        m_refresh.start();
    }
    ~WaitingCatalogue() override { m_refresh.finish(); }
    bool hasPlaylists() const override { return m_refreshing; }
    bool hasChannels() const override { return false; }
    QCoro::Task<void> ensureLoaded() override
    {
        QFuture<void> done = m_refresh.future();
        co_await done;
    }
    void ensureLoadedLater(int) override {}

private:
    bool m_refreshing;
    QPromise<void> m_refresh;
};

QQuickItem *child(QObject *root, const char *name)
{
    return root->findChild<QQuickItem *>(QString::fromLatin1(name));
}

class StartupScreen : public AccountTest {};

} // namespace

// The page as the navigator shows it: its route, navigator and holders as typed properties, its
// gate created by the page itself. Both phases in both languages; set TELVORA_SHOT_DIR to keep
// the pictures.
TEST_F(StartupScreen, PhasesFollowTheGateAndTheLanguage)
{
    ASSERT_TRUE(loadAppFonts());
    // The session check never answers while the screen is looked at.
    HttpGate never;
    answer("/me", HttpAnswer::json(R"({"success":true})").heldBy(never), "GET");
    MemoryPreferenceStore preferences;
    ThemeModeHolder mode(preferences);
    LanguageHolder language(preferences);
    App app;
    app.setThemeModeHolder(&mode);
    app.setLanguageHolder(&language);
    App::install(&app);
    AuthHolder auth;
    signIn(auth);
    Navigator navigator(std::make_shared<AppRouteTable>());
    navigator.start(routes::init);

    struct Shot {
        const char *language;
        bool refreshing;
        const char *message;
        const char *file;
    };
    const Shot shots[] = {
        {"en", false, "One moment, we're getting your space ready.", "startup-en.png"},
        {"fr", true,
         "Détendez-vous, nous actualisons votre contenu pour vous garder à jour. Vos playlists sont conservées, vous les retrouvez dans un instant.",
         "startup-fr-refreshing.png"},
    };
    for (const Shot &shot : shots) {
        language.choose(QString::fromLatin1(shot.language));
        const qsizetype probesBefore = requests("/me").size();
        WaitingCatalogue catalogue(shot.refreshing);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            Window {
                width: 800; height: 500; visible: true
                property alias screen: loader.item
                function open(url, properties) { loader.setSource(url, properties) }
                Loader { id: loader; anchors.fill: parent }
            }
        )", QUrl(QStringLiteral("qrc:/startup-test.qml")));
        std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        const QVariantMap properties{{QStringLiteral("route"), QVariant::fromValue<QObject *>(navigator.top())},
                                     {QStringLiteral("navigator"), QVariant::fromValue<QObject *>(&navigator)},
                                     {QStringLiteral("auth"), QVariant::fromValue<QObject *>(&auth)},
                                     {QStringLiteral("catalogue"), QVariant::fromValue<QObject *>(&catalogue)}};
        QMetaObject::invokeMethod(
            object.get(), "open",
            Q_ARG(QVariant, qmlModuleFile(QStringLiteral("Account"), QStringLiteral("StartupScreen.qml"))),
            Q_ARG(QVariant, properties));
        QObject *screen = object->property("screen").value<QObject *>();
        ASSERT_TRUE(screen) << "the page did not load";
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        // The gate starts after the first frame and reaches its waits.
        ASSERT_TRUE(pumpUntil([&] { return requests("/me").size() > probesBefore; }));
        EXPECT_EQ(child(screen, "phaseTitle")->isVisible(), shot.refreshing) << shot.file;
        EXPECT_EQ(child(screen, "phaseMessage")->property("text").toString(), QString::fromUtf8(shot.message));
        if (shot.refreshing) {
            EXPECT_EQ(child(screen, "phaseTitle")->property("text").toString(), QStringLiteral("Actualisation de votre contenu…"));
        }
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        if (const QByteArray dir = qgetenv("TELVORA_SHOT_DIR"); !dir.isEmpty())
            image.save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(shot.file));

        // The mark carries its wordmark beside it, 40 pixels above the 28-pixel spinner.
        QQuickItem *logo = child(screen, "startLogo");
        QQuickItem *spinner = child(screen, "startSpinner");
        ASSERT_TRUE(logo && spinner);
        EXPECT_EQ(logo->height(), 48);
        EXPECT_GT(logo->width(), 48 * 2);
        EXPECT_EQ(spinner->size(), QSizeF(28, 28));
        EXPECT_EQ(spinner->y() - (logo->y() + logo->height()), 40);
        EXPECT_EQ(logo->x() + logo->width() / 2, spinner->x() + spinner->width() / 2);
        object.reset();
    }
    // The gates outlive their screens: their checks are answered and they run to their end
    // before the test does, so none is left waiting on a transfer.
    never.release();
    const auto ended = [&](const QByteArray &path) {
        const QList<HttpRequestRecord> records = requests(path);
        return std::all_of(records.begin(), records.end(), [](const HttpRequestRecord &r) { return r.ended(); });
    };
    ASSERT_TRUE(pumpUntil([&] { return ended("/me"); }));
    pumpUntil([] { return false; }, 300);
    App::install(nullptr);
}

} // namespace telvora::test

namespace telvora::test {

TEST_F(StartupScreen, TheGateWaitsForAFrameOfItsWindow)
{
    HttpGate never;
    answer("/me", HttpAnswer::json(R"({"success":true})").heldBy(never), "GET");
    AuthHolder auth;
    signIn(auth);
    Navigator navigator(std::make_shared<AppRouteTable>());
    navigator.start(routes::init);
    WaitingCatalogue catalogue(false);
    StartupScreenState state;
    state.setAuth(&auth);
    state.setCatalogue(&catalogue);
    state.setNavigator(&navigator);

    QQuickWindow window;
    window.resize(200, 100);
    state.startAfterFrame(&window);
    // A window that has drawn nothing: the events of this turn and the next pass without a probe.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(requests("/me").isEmpty());
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return !requests("/me").isEmpty(); }));
    never.release();
}

} // namespace telvora::test

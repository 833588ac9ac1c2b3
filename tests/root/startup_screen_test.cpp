/*
 * Loads the real startup screen from the program's resources into a visible window and drives it
 * from C++. The screen gets its words through the installed App's language holder and its phase
 * from an object set as its "gate" property, so changing those two changes what it shows. One
 * window serves all cases, then the layout is measured.
 */
#include "base/preferences.h"
#include "shell/app.h"
#include "shell/display_settings.h"
#include "shell/theme.h"
#include "support/async.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// Stands in for the gate by property name alone. Assigning the member from C++ emits nothing, so
// each change needs refreshingChanged() after it for the QML bindings to follow.
class FakeGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool refreshing MEMBER refreshing NOTIFY refreshingChanged)
public:
    bool refreshing = false;
Q_SIGNALS:
    void refreshingChanged();
};

QQuickItem *child(QObject *root, const char *name)
{
    return root->findChild<QQuickItem *>(QString::fromLatin1(name));
}

} // namespace

// Both phases in both languages; set TELVORA_SHOT_DIR to keep the pictures.
TEST(StartupScreen, PhasesFollowTheGateAndTheLanguage)
{
    ASSERT_TRUE(loadAppFonts());
    // Declared before the App, which is handed pointers to the holders, so they are destroyed
    // after it.
    MemoryPreferenceStore preferences;
    ThemeModeHolder mode(preferences);
    LanguageHolder language(preferences);
    App app;
    app.setThemeModeHolder(&mode);
    app.setLanguageHolder(&language);
    App::install(&app);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Window
        Window {
            width: 800; height: 500; visible: true
            property alias screen: loader.item
            Loader { id: loader; anchors.fill: parent; source: "qrc:/telvora/root/StartupScreen.qml" }
        }
    )", QUrl(QStringLiteral("qrc:/startup-test.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    // The Loader is not asynchronous and its source is a local resource, so its item can be read
    // as soon as create() returns.
    QObject *screen = object->property("screen").value<QObject *>();
    ASSERT_TRUE(screen);
    FakeGate gate;
    screen->setProperty("gate", QVariant::fromValue<QObject *>(&gate));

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
        gate.refreshing = shot.refreshing;
        Q_EMIT gate.refreshingChanged();
        QCoreApplication::processEvents();
        EXPECT_EQ(child(screen, "phaseTitle")->isVisible(), shot.refreshing) << shot.file;
        EXPECT_EQ(child(screen, "phaseMessage")->property("text").toString(), QString::fromUtf8(shot.message));
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        if (const QByteArray dir = qgetenv("TELVORA_SHOT_DIR"); !dir.isEmpty())
            image.save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(shot.file));
    }
    // Reads what the last case left on the screen, French while refreshing, so that case must stay
    // last.
    EXPECT_EQ(child(screen, "phaseTitle")->property("text").toString(), QStringLiteral("Actualisation de votre contenu…"));

    // The mark carries its wordmark beside it, 40 pixels above the 28-pixel spinner.
    QQuickItem *logo = child(screen, "startLogo");
    QQuickItem *spinner = child(screen, "startSpinner");
    ASSERT_TRUE(logo && spinner);
    EXPECT_EQ(logo->height(), 48);
    EXPECT_GT(logo->width(), 48 * 2);
    EXPECT_EQ(spinner->size(), QSizeF(28, 28));
    // Both y values are relative to the item's own parent. With the 48-pixel logo at y, the
    // spinner starts at y + 88.
    EXPECT_EQ(spinner->y() - (logo->y() + logo->height()), 40);
    EXPECT_EQ(logo->x() + logo->width() / 2, spinner->x() + spinner->width() / 2);
    // The gate is declared after the object and would be destroyed first, so the screen is ended
    // by hand, before the App is taken out too.
    object.reset();
    App::install(nullptr);
}

#include "startup_screen_test.moc"

/*
 * Checks how the app picks its theme, blends between two themes, finds its fonts and scales its
 * layout for televisions. The blend runs on a manual clock and scheduler, so its midpoint and end
 * are exact; the sample screen is instead rendered in a real window and judged by its pixels. Dark
 * and light are shared Theme objects, so comparing pointers tells a settled theme from one still
 * blending. Several tests set process-wide pointers or flags to local objects and clear them
 * before those objects go.
 */
#include "base/clock.h"
#include "base/preferences.h"
#include "base/scheduler.h"
#include "shell/app.h"
#include "shell/theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QScreen>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace telvora {
namespace {

TEST(Themes, TheModeChoosesTheThemeAndAChangeBlendsOver200Ms)
{
    // Declared before the app, and the app lives in an inner block, so the clock, scheduler and
    // holders outlive what uses them.
    ManualClock clock;
    ManualScheduler scheduler(&clock);
    setAppClock(&clock);
    setAppScheduler(&scheduler);
    MemoryPreferenceStore preferences;
    ThemeModeHolder mode(preferences);
    SystemAppearance system;
    {
        App app;
        app.setThemeModeHolder(&mode);
        app.setSystemAppearance(&system);
        EXPECT_EQ(app.theme(), darkTheme()) << "nothing stored gives dark";

        mode.setThemeMode(ThemeMode::light);
        // Halfway through, every colour is between the two themes'.
        scheduler.advance(std::chrono::milliseconds(96));
        // At 96 of 200 ms the surface must be more than 40 lightness steps from either end, which
        // a jump straight to one theme would fail.
        const QColor mid = app.theme()->surface();
        EXPECT_GT(mid.lightness(), darkTheme()->surface().lightness() + 40);
        EXPECT_LT(mid.lightness(), lightTheme()->surface().lightness() - 40);
        // The name is already that of the theme being blended to, while the colours are still on
        // their way.
        EXPECT_EQ(app.theme()->name(), QStringLiteral("light"));
        // 96 + 120 = 216 ms is past the 200 ms of the blend, so theme() is the shared light object
        // itself again.
        scheduler.advance(std::chrono::milliseconds(120));
        EXPECT_EQ(app.theme(), lightTheme());

        // Set while the mode is still light; it takes effect with the switch to system below,
        // which starts a blend towards dark.
        system.setPortalPreferenceForTests(true);
        mode.setThemeMode(ThemeMode::system);
        scheduler.advance(std::chrono::milliseconds(50));
        // Turned back midway: it goes back from the colours on screen, and ends on light.
        system.setPortalPreferenceForTests(false);
        // Still darker than light right after the turn, so the colours did not snap back.
        EXPECT_LT(app.theme()->surface().lightness(), lightTheme()->surface().lightness());
        scheduler.advance(std::chrono::milliseconds(250));
        EXPECT_EQ(app.theme(), lightTheme());
        // A finished blend leaves no step scheduled, including the one that was turned round
        // midway.
        EXPECT_EQ(scheduler.pendingCount(), 0);
    }
    {
        // Set up with a stored choice: no blend, the first frame has the colours.
        mode.setThemeMode(ThemeMode::light);
        App app;
        app.setThemeModeHolder(&mode);
        // Checked without advancing the scheduler: had a blend started, theme() would not yet be
        // the light object.
        EXPECT_EQ(app.theme(), lightTheme());
    }
    setAppScheduler(nullptr);
    setAppClock(nullptr);
}

TEST(Themes, ShareTheirRulesAndDifferInColours)
{
    for (Theme *theme : {lightTheme(), darkTheme()}) {
        EXPECT_EQ(theme->fontFamily(), QLatin1String("Archivo"));
        EXPECT_EQ(theme->displaySmall()->size(), 44);
        EXPECT_EQ(theme->displaySmall()->weight(), 800);
        EXPECT_DOUBLE_EQ(theme->displaySmall()->letterSpacing(), -0.03);
        EXPECT_EQ(theme->labelSmall()->font().weight(), QFont::DemiBold);
        // Line height is given in pixels, the size times its factor: 11 * 1.4 = 15.4.
        EXPECT_DOUBLE_EQ(theme->labelSmall()->lineHeightPx(), 11 * 1.4);
        // Read by property name, the way QML reaches it, and equal to the text colour in both
        // themes.
        EXPECT_EQ(theme->property("focusColor").value<QColor>(), theme->onSurface());
    }
    EXPECT_EQ(darkTheme()->textButtonAccent(), QColor(QStringLiteral("#FF9783")));
    EXPECT_EQ(lightTheme()->textButtonAccent(), QColor(QStringLiteral("#AE1800")));
    // QColor lightness runs from 0 to 255, so these bounds keep surface and text near opposite
    // ends in each theme.
    EXPECT_LT(darkTheme()->surface().lightness(), 40);
    EXPECT_GT(darkTheme()->onSurface().lightness(), 220);
    EXPECT_GT(lightTheme()->surface().lightness(), 240);
    EXPECT_LT(lightTheme()->onSurface().lightness(), 40);
}

TEST(Fonts, ArchivoAndJetBrainsMonoAreAvailable)
{
    ASSERT_TRUE(loadAppFonts()) << "run scripts/install-deps";
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(QStringLiteral("Archivo")));
    EXPECT_TRUE(families.contains(QStringLiteral("JetBrains Mono")));
    // QFontInfo reports the font really matched, so a silent fallback to another family shows
    // here.
    EXPECT_EQ(QFontInfo(QFont(Theme::monoFamily())).family(), Theme::monoFamily());
    // Each weight comes from its own face, not from emboldening the regular one.
    const Theme *theme = darkTheme();
    // Pairs by index with the face names below: regular, semi-bold and extra-bold.
    const TextRole *roles[] = {theme->bodyMedium(), theme->labelSmall(), theme->labelLarge()};
    const char *faces[] = {"Archivo", "Archivo SemiBold", "Archivo ExtraBold"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QFontInfo(roles[i]->font()).family(), QLatin1String(faces[i]));
    // Strictly growing widths show that the three weights differ in shape; one unchanged face
    // would give equal advances.
    auto advance = [](int weight) { return QFontMetricsF(Theme::font(40, weight)).horizontalAdvance(QStringLiteral("Paramètres")); };
    EXPECT_LT(advance(400), advance(600));
    EXPECT_LT(advance(600), advance(800));
}

// Renders the sample screen in both themes and both languages; set TELVORA_SHOT_DIR to keep
// the pictures.
TEST(Themes, SampleScreenRendersInBothThemes)
{
    ASSERT_TRUE(loadAppFonts());
    // Qt takes the backend only before the first window is constructed, so this comes ahead of the
    // views.
    QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    MemoryPreferenceStore preferences;
    ThemeModeHolder mode(preferences);
    LanguageHolder language(preferences);
    App app;
    app.setThemeModeHolder(&mode);
    app.setLanguageHolder(&language);
    App::install(&app);

    struct Shot {
        ThemeMode mode;
        const char *language;
        const char *file;
    };
    const Shot shots[] = {{ThemeMode::dark, "en", "telvora-theme-dark.png"},
                          {ThemeMode::light, "fr", "telvora-theme-light.png"}};
    for (const Shot &shot : shots) {
        mode.setThemeMode(shot.mode);
        language.setLanguage(QString::fromLatin1(shot.language));
        // A change blends over 200 ms: the picture is taken once it has ended.
        const Theme *chosen = shot.mode == ThemeMode::dark ? darkTheme() : lightTheme();
        // No manual scheduler is set in this test, so the blend needs the running event loop that
        // qWaitFor provides. The dark pass starts on the default theme and has nothing to wait
        // for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.theme() == chosen; }));
        QQuickView view;
        view.setSource(QUrl::fromLocalFile(QStringLiteral(TELVORA_SOURCE_DIR "/tests/shell/ThemeSample.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        view.show();
        view.requestActivate();
        // An item gets active focus only in an active window, so the focus request below depends
        // on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        QQuickItem *focused = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("focusedButton"));
        ASSERT_TRUE(focused);
        focused->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(focused->hasActiveFocus());
        const QImage image = view.grabWindow();
        ASSERT_FALSE(image.isNull());
        if (const QByteArray dir = qgetenv("TELVORA_SHOT_DIR"); !dir.isEmpty())
            image.save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(shot.file));

        const Theme *theme = app.theme();
        EXPECT_EQ(image.pixelColor(2, 2), theme->background()) << shot.file;
        // The focused button carries the 3-px border in the text colour, inside its edge.
        const QPointF corner = focused->mapToScene(QPointF(0, 0));
        const int midY = int(corner.y() + focused->height() / 2);
        const int left = int(std::ceil(corner.x())); // buttons may sit at fractional positions
        // Two of the three border pixels are checked because a fractional edge blends the last.
        // With the corner at 24.5, left is 25 and the border ends at 27.5: pixels 25 and 26 are
        // full, 27 is half covered, and left + 4 = 29 lies beyond it.
        for (int dx = 0; dx < 2; ++dx)
            EXPECT_EQ(image.pixelColor(left + dx, midY), theme->onSurface()) << shot.file << " " << dx;
        EXPECT_NE(image.pixelColor(left + 4, midY), theme->onSurface()) << shot.file;
        // The title is drawn in the text colour: some pixel of its line is close to it.
        int textPixels = 0;
        for (int y = 20; y < 50; ++y) {
            for (int x = 24; x < 200; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Closeness in lightness is enough, since smoothed glyph edges mix the text colour
                // with the background.
                if (std::abs(c.lightness() - theme->onSurface().lightness()) < 30)
                    ++textPixels;
            }
        }
        EXPECT_GT(textPixels, 50) << shot.file;
    }
    // The app is a local object, so the global pointer to it is cleared before it is destroyed.
    App::install(nullptr);
}

} // namespace
} // namespace telvora

namespace telvora {
namespace {

// On a television the frame lays its content out in a box shrunk by the density scale and
// draws it that much larger; elsewhere the content is untouched.
TEST(DensityScalerItem, ShrinksTheLayoutBoxOnTelevisionsOnly)
{
    MemoryPreferenceStore preferences;
    UiDensityNotifier density(preferences);
    App app;
    app.setDensity(&density);
    App::install(&app);
    QQmlEngine engine;
    // The expected scale is worked out from the real screen, so the test does not depend on one
    // display size.
    const QSize screen = QGuiApplication::primaryScreen()->size();

    for (const bool tv : {false, true}) {
        setDeviceFlagsForTests(DeviceFlags{.isTvDevice = tv});
        // Set again on each pass, because the pass before ended on large.
        density.setUiDensity(UiDensity::compact);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Telvora.Shell\n"
                          "DensityScaler { width: 1000; height: 600; Item { objectName: \"page\"; anchors.fill: parent } }",
                          QUrl(QStringLiteral("qrc:/test/Frame.qml")));
        // The caller owns what create() returns; the frame goes at the end of each pass, before
        // the engine that made it.
        std::unique_ptr<QObject> frame(component.create());
        ASSERT_TRUE(frame) << component.errorString().toStdString();
        auto *page = frame->findChild<QQuickItem *>(QStringLiteral("page"));
        ASSERT_TRUE(page);

        double expected = densityScale(QSizeF(screen), UiDensity::compact, DeviceFlags{.isTvDevice = tv});
        // A scale this close to 1 counts as exactly 1, so the content is not resized by a rounding
        // remainder.
        if (std::abs(expected - 1) < kDensityIdentityTolerance)
            expected = 1;
        // The page fills the inner box, which carries the scale. At a scale of 1.25 the box would
        // be 1000 / 1.25 = 800 wide and be drawn 1000 wide again.
        EXPECT_NEAR(page->width(), 1000 / expected, 1e-6) << "tv " << tv;
        EXPECT_NEAR(page->parentItem()->scale(), expected, 1e-9);

        // The same frame is kept, so the new width shows that a living layout follows the setting.
        density.setUiDensity(UiDensity::large);
        const double large = densityScale(QSizeF(screen), UiDensity::large, DeviceFlags{.isTvDevice = tv});
        EXPECT_NEAR(page->width(), 1000 / (std::abs(large - 1) < kDensityIdentityTolerance ? 1 : large), 1e-6)
            << "follows the density, tv " << tv;
    }
    // The device flags are process-wide and would otherwise stay on television for later tests.
    setDeviceFlagsForTests(DeviceFlags{});
    App::install(nullptr);
}

} // namespace
} // namespace telvora

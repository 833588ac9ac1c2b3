#pragma once
// The film and series pages' surroundings as the application renders them: the application
// object with its theme and language (English), and a navigator whose bottom page is the
// settings route.

#include "shell/app.h"
#include "shell/display_settings.h"
#include "shell/navigation/app_routes.h"
#include "shell/theme.h"
#include "support/qml_scene.h"
#include "vod_fixture.h"

#include <memory>

namespace telvora::test {

class VodSceneTest : public VodTest {
protected:
    void SetUp() override
    {
        VodTest::SetUp();
        mode = std::make_unique<ThemeModeHolder>(prefs);
        language = std::make_unique<LanguageHolder>(prefs);
        language->choose(QStringLiteral("en"));
        app.setThemeModeHolder(mode.get());
        app.setLanguageHolder(language.get());
        App::install(&app);
        navigator = std::make_unique<Navigator>(std::make_shared<AppRouteTable>());
        navigator->start(routes::settings);
    }
    void TearDown() override
    {
        scene.reset();
        app.setNavigator(nullptr);
        navigator->clear();
        navigator.reset();
        App::install(nullptr);
        language.reset();
        mode.reset();
        VodTest::TearDown();
    }

    App app;
    std::unique_ptr<ThemeModeHolder> mode;
    std::unique_ptr<LanguageHolder> language;
    std::unique_ptr<Navigator> navigator;
    QmlScene scene;
};

} // namespace telvora::test

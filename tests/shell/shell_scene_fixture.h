#pragma once
// A shell scene test: the application object, a manual clock and scheduler, the highlight in
// key mode, and a QML scene released before them.

#include "base/clock.h"
#include "base/scheduler.h"
#include "shell/app.h"
#include "shell/focus/focus_highlight_mode.h"
#include "support/qml_scene.h"

#include <gtest/gtest.h>

namespace telvora::test {

class ShellSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App::install(&app);
        setAppScheduler(&scheduler);
        setAppClock(&clock);
        FocusHighlightMode::registerGlobal();
        FocusHighlightMode::instance().setTraditional(true);
    }
    void TearDown() override
    {
        scene.reset();
        setAppScheduler(nullptr);
        setAppClock(nullptr);
        App::install(nullptr);
    }
    // A counter the scene's window keeps as a property.
    int windowCount(const char *name) const { return scene.object->property(name).toInt(); }

    ManualClock clock;
    ManualScheduler scheduler{&clock};
    App app;
    QmlScene scene;
};

} // namespace telvora::test

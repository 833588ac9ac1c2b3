#pragma once
// A shell scene test: the application object, a manual clock and scheduler, the highlight in
// key mode, and a QML scene released before them. `ShellSceneTestOf<Base>` puts the same over
// another fixture (set up first, torn down last).

#include "base/clock.h"
#include "base/scheduler.h"
#include "shell/app.h"
#include "shell/focus/focus_highlight_mode.h"
#include "support/qml_scene.h"

#include <gtest/gtest.h>

namespace telvora::test {

template <typename Base = ::testing::Test>
class ShellSceneTestOf : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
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
        Base::TearDown();
    }
    // A counter the scene's window keeps as a property.
    int windowCount(const char *name) const { return scene.object->property(name).toInt(); }

    ManualClock clock;
    ManualScheduler scheduler{&clock};
    App app;
    QmlScene scene;
};

class ShellSceneTest : public ShellSceneTestOf<> {};

} // namespace telvora::test

#pragma once
// The live screens' scenes: the browse stores under the shell scene's application object,
// clock, scheduler and QML scene.

#include "browse_fixture.h"
#include "shell/shell_scene_fixture.h"

namespace telvora::test {

// A channel of tv.example named after its address.
inline ChannelPtr sceneChannel(const QString &name, std::optional<QString> category)
{
    return std::make_shared<const Channel>(name, QStringLiteral("http://tv.example/") + name, std::nullopt, category);
}

class LiveSceneTest : public ShellSceneTestOf<BrowseTest> {};

} // namespace telvora::test

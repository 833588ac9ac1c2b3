// The browsing states are QML types whose properties come from bases QML does not register
// (a template between the QML type and its Q_OBJECT base): made and read from QML.

#include "shell/shell_scene_fixture.h"

using namespace telvora;
using namespace telvora::test;

namespace {

class BrowseQmlTypes : public ShellSceneTest {};

TEST_F(BrowseQmlTypes, TheScreenStatesAreMadeAndReadInQml)
{
    ASSERT_TRUE(scene.load(R"(
        FilmsScreenState { id: films; availableWidth: 1000 }
        SeriesListPageState { id: page; favorites: true }
        ControlledCategoriesPageState { id: controlled; kind: "movies" }
        FilmsCategoryOrder { id: order }
        CategoryOrderScreenState { id: st; source: order }
        Text { objectName: "out"; text: films.panel + "|" + films.countLine + "|" + films.wide + "|" + page.title + "|" + controlled.title + "|" + controlled.rows.count + "|" + st.rows.count }
    )", "import Telvora.Shell\nimport Telvora.Library\nimport Telvora.Browse\n"));
    EXPECT_EQ(scene.item("out")->property("text").toString(), "loading|No movies|true|Favorites|Film categories|0|0");
}

} // namespace

// The live category pane and the selection prompt offscreen, driven by real key and mouse events
// over the screen state of a channels holder.

#include "browse/live_home_screen_state.h"
#include "live_scene_fixture.h"
#include "shell/display_settings.h"

#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// The base fixture brings the window, the scheduler and the application object; this one adds a
// playlist of four channels and the pane that lists them. Sport has two channels and News one,
// while u1 has no category: it counts in the total of 4 but gets no category row.
class LivePanesScene : public LiveSceneTest {
protected:
    void SetUp() override
    {
        LiveSceneTest::SetUp();
        playlists({"1"}, {"1"});
        // The list goes into the cache under the playlist's id before the holder is made, so that
        // the holder finds it there from the start.
        catalogueListCaches().channels[QStringLiteral("1")] = MemoryList<Channel>::create(
            {sceneChannel("s1", QStringLiteral("Sport")), sceneChannel("s2", QStringLiteral("Sport")),
             sceneChannel("n1", QStringLiteral("News")), sceneChannel("u1", std::nullopt)});
        channels = std::make_unique<ChannelsHolder>(service, playlistData);
    }

    // The pane in a window, over a state the window holds.
    LiveHomeScreenState *loadPane()
    {
        // The state is a property of the window, not of the pane: the test reaches it through the
        // scene's root object and the pane through Window.window, so both work on the same one.
        // The other two properties record the long presses.
        if (!scene.load(R"(
                property int longPresses: 0
                property string pressed
                property LiveHomeScreenState screenState: LiveHomeScreenState { availableWidth: 700 }
                color: App.theme.background
                TvTraversalPolicy { anchors.fill: parent
                FocusScope { anchors.fill: parent; focus: true
                LiveCategoryPane {
                    objectName: "pane"; width: 240; height: 600
                    screenState: Window.window.screenState
                    onCategoryLongPressed: (category) => { Window.window.longPresses += 1; Window.window.pressed = category }
                }}}
            )",
                        "import Telvora.Shell\nimport Telvora.Browse\n", 700, 600))
            return nullptr;
        // This state belongs to the QML scene, so the pointer holds only while the scene is
        // loaded. The scene settles before the return so that the rows exist when a test looks for
        // them.
        auto *state = scene.object->property("screenState").value<LiveHomeScreenState *>();
        state->setChannels(channels.get());
        scene.settle();
        return state;
    }
    // Walks the item tree level by level. The answer is null when no row has the title, which a
    // test uses to show that a category has left. Visibility is not looked at.
    QQuickItem *categoryRow(const QString &title)
    {
        QList<QQuickItem *> pending{scene.window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == QLatin1String("categoryRow") && item->property("title").toString() == title)
                return item;
            pending.append(item->childItems());
        }
        return nullptr;
    }
    QString text(const QString &name) { return scene.item(name)->property("text").toString(); }
};

} // namespace

TEST_F(LivePanesScene, CategoryPaneChoosesWithKeysAndPointers)
{
    LiveHomeScreenState *state = loadPane();
    ASSERT_TRUE(state);
    EXPECT_EQ(text("paneCountLine"), QStringLiteral("P1 · 4"));
    EXPECT_EQ(text("paneTitle"), QStringLiteral("Categories"));
    QQuickItem *all = scene.item(QStringLiteral("allChannelsRow"));
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->property("autofocus").toBool()) << "takes the focus while nothing is chosen";
    EXPECT_EQ(all->property("count").toInt(), 4);

    // The focus is set by hand so that Down starts from a known row.
    all->forceActiveFocus();
    scene.key(Qt::Key_Down);
    EXPECT_EQ(scene.focusName(), QStringLiteral("favoritesRow"));
    scene.key(Qt::Key_Return);
    EXPECT_EQ(state->selectionKind(), QStringLiteral("favorites"));
    EXPECT_TRUE(scene.item(QStringLiteral("favoritesRow"))->property("highlighted").toBool());
    // Choosing the favourites takes the highlight from this row and, as something is now chosen,
    // its claim to the focus too.
    EXPECT_FALSE(all->property("highlighted").toBool());
    EXPECT_FALSE(all->property("autofocus").toBool());

    QQuickItem *sport = categoryRow(QStringLiteral("Sport"));
    ASSERT_TRUE(sport);
    EXPECT_EQ(sport->property("count").toInt(), 2);
    scene.click(sport);
    EXPECT_EQ(state->selectionCategory(), QStringLiteral("Sport"));
    EXPECT_TRUE(sport->property("highlighted").toBool());
    EXPECT_FALSE(categoryRow(QStringLiteral("News"))->property("highlighted").toBool());

    // OK held 600 ms on a category row asks to put it under control; the fixed rows have none.
    sport->forceActiveFocus();
    // Press and release are sent apart so that the scheduler can move on 600 ms while the key is
    // down, without waiting in real time.
    QTest::keyPress(scene.window, Qt::Key_Return);
    scheduler.advance(std::chrono::milliseconds(600));
    QTest::keyRelease(scene.window, Qt::Key_Return);
    EXPECT_EQ(scene.object->property("longPresses").toInt(), 1);
    EXPECT_EQ(scene.object->property("pressed").toString(), QStringLiteral("Sport"));
    all->forceActiveFocus();
    QTest::keyPress(scene.window, Qt::Key_Return);
    scheduler.advance(std::chrono::milliseconds(600));
    QTest::keyRelease(scene.window, Qt::Key_Return);
    EXPECT_EQ(scene.object->property("longPresses").toInt(), 1);

    LanguageHolder language(prefs);
    app.setLanguageHolder(&language);
    language.setLanguage(QStringLiteral("fr"));
    scene.settle();
    EXPECT_EQ(text("paneTitle"), QStringLiteral("Catégories"));
    EXPECT_EQ(scene.item(QStringLiteral("allChannelsRow"))->property("title").toString(),
              QStringLiteral("Toutes les chaînes"));
    // English again for the tests that follow in this process.
    language.setLanguage(QStringLiteral("en"));
    // The language holder is a local of this test, so the application object has to drop its
    // pointer before the block ends.
    app.setLanguageHolder(nullptr);
}

TEST_F(LivePanesScene, CategoryRowsFollowTheHolder)
{
    LiveHomeScreenState *state = loadPane();
    ASSERT_TRUE(state);
    // News has to be there first, or its absence below would prove nothing.
    ASSERT_TRUE(categoryRow(QStringLiteral("News")));
    saveControlledCategories(CatalogueKind::live, QStringLiteral("1"), OrderedTextSet::fromList({"News"}));
    // Saving alone writes the set; this call makes the holder take it up. Without n1 the total
    // goes from 4 to 3, u1 still being counted.
    channels->refreshControlledCategories();
    scene.settle();
    EXPECT_FALSE(categoryRow(QStringLiteral("News"))) << "a controlled category leaves the pane";
    EXPECT_EQ(scene.item(QStringLiteral("allChannelsRow"))->property("count").toInt(), 3);
    EXPECT_EQ(text("paneCountLine"), QStringLiteral("P1 · 3"));
}

// A new category order (from the order screen) keeps the number of rows: the rows still show
// the categories in the new order.
TEST_F(LivePanesScene, CategoryRowsFollowANewOrder)
{
    LiveHomeScreenState *state = loadPane();
    ASSERT_TRUE(state);
    // Reads the titles from the top of the screen down. The walk meets the rows in item order,
    // which need not be the order shown, hence the sort by their y in the scene.
    const auto rowTitles = [&] {
        QList<QQuickItem *> rows;
        QList<QQuickItem *> pending{scene.window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == QLatin1String("categoryRow") && item->isVisible())
                rows.append(item);
            pending.append(item->childItems());
        }
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y(); });
        QStringList titles;
        for (QQuickItem *row : rows)
            titles.append(row->property("title").toString());
        return titles;
    };
    const QStringList before = rowTitles();
    ASSERT_EQ(before.size(), 2);
    // Two titles swapped differ from the starting order whichever category came first, so the test
    // need not know that order.
    const QStringList reversed{before[1], before[0]};
    channels->saveCategoryOrder(reversed);
    scene.settle();
    EXPECT_EQ(rowTitles(), reversed);
}

TEST_F(LivePanesScene, SelectionPromptNamesWhatToChooseNext)
{
    for (const auto &[selection, prompt] : {std::pair{false, "SELECT A CATEGORY"}, {true, "SELECT A CHANNEL"}}) {
        // The scene is loaded anew for each value, so this covers the text a prompt starts with,
        // not a change in a living one.
        ASSERT_TRUE(scene.load(QByteArray("SelectionPrompt { anchors.fill: parent; hasSelection: ") +
                                   (selection ? "true" : "false") + " }",
                               "import Telvora.Shell\nimport Telvora.Browse\n"));
        EXPECT_EQ(text("selectionPrompt"), QString::fromUtf8(prompt));
    }
}

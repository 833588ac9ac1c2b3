// The controlled content destination in the window: the parental code typed on the real PIN
// pad, the rows driven by keys and pointer.

#include "catalogue_scene_fixture.h"
#include "library/controlled_categories.h"

using namespace telvora;
using namespace telvora::test;

namespace {

class ControlledScene : public CatalogueSceneTest {
protected:
    // Opens the kind's page from the unlocked screen with the keys.
    void openKindPage(const char *row)
    {
        ASSERT_TRUE(pumpUntil([&] { return shown(row); }));
        for (int step = 0; step < 4 && !focused(QString::fromLatin1(row)); ++step)
            QTest::keyClick(window, Qt::Key_Down);
        ASSERT_TRUE(focused(QString::fromLatin1(row)));
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return shown("controlledCategoriesPage") && navigator->depth() == 2; }));
    }
    void unlockWith(const QString &code)
    {
        ASSERT_TRUE(padShown(QStringLiteral("Parental code")));
        type(code);
        ASSERT_TRUE(pumpUntil([&] { return shown("kindRows"); }));
    }
};

// No code yet: the first visit sets one and unlocks; with M3U only, the channel row and the
// note are all there is. Leaving the destination and coming back asks for the code again.
TEST_F(ControlledScene, AFirstCodeUnlocksAndEveryVisitAsksAgain)
{
    playlists({QStringLiteral("m1")}, {QStringLiteral("1")});
    storeChannels(QStringLiteral("1"), {QStringLiteral("News"), QStringLiteral("XXX Night")});
    makeHolders();
    runTask(channels->reloadChannels());
    show(1300);

    ASSERT_TRUE(padShown(QStringLiteral("Set the parental code")));
    type(QStringLiteral("2468"));
    ASSERT_TRUE(padShown(QStringLiteral("Confirm the code")));
    type(QStringLiteral("2468"));
    ASSERT_TRUE(pumpUntil([&] { return shown("kindRows"); }));
    EXPECT_TRUE(parental->pinSet());
    EXPECT_FALSE(shown("lockedBody"));
    EXPECT_TRUE(shown("channelCategoriesRow"));
    EXPECT_FALSE(shown("filmCategoriesRow"));
    EXPECT_FALSE(shown("seriesCategoriesRow"));
    EXPECT_TRUE(shown("adultNote"));
    EXPECT_EQ(item(QStringLiteral("channelCategoriesRow"))->property("count").toInt(), 1);

    navigator->replaceAllWith(routes::films);
    navigator->replaceAllWith(routes::controlled);
    ASSERT_TRUE(padShown(QStringLiteral("Parental code")));
    click(QStringLiteral("pin-cancel"));
    ASSERT_TRUE(pumpUntil([&] { return navigator->depth() == 1 && shown("unlockButton"); }));
    EXPECT_FALSE(shown("kindRows"));
    EXPECT_EQ(text("unlockButton"), "Enter the code");
    EXPECT_TRUE(pumpUntil([&] { return focused(QStringLiteral("unlockButton")); }));

    // The button asks again; a second press while the pad is open opens nothing more.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(padShown(QStringLiteral("Parental code")));
    QQuickItem *button = findQuickItem(window->contentItem(), QStringLiteral("unlockButton"));
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(waitForFrames(window, 2));
    EXPECT_EQ(navigator->depth(), 2);
    type(QStringLiteral("2468"));
    EXPECT_TRUE(pumpUntil([&] { return shown("kindRows") && navigator->depth() == 1; }));
}

// An adult-only page: every row has the info button, which explains instead of releasing.
// A page of other categories releases them one by one until the empty text.
TEST_F(ControlledScene, AdultRowsExplainOthersAreReleasedUntilThePageIsEmpty)
{
    playlists({QStringLiteral("1")}, {QStringLiteral("1")});
    login(QStringLiteral("1"));
    storeCatalogue();
    storeChannels(QStringLiteral("1"), {QStringLiteral("News"), QStringLiteral("XXX Night")});
    saveControlledCategories(CatalogueKind::movies, QStringLiteral("1"), OrderedTextSet::fromList({QStringLiteral("Drama")}));
    makeHolders();
    runTask(channels->reloadChannels());
    ASSERT_TRUE(runTask(parental->setPin(QStringLiteral("1357"))));
    show(1300);
    unlockWith(QStringLiteral("1357"));
    EXPECT_TRUE(shown("filmCategoriesRow"));
    ASSERT_TRUE(pumpUntil([&] { return item(QStringLiteral("filmCategoriesRow"))->property("count").toInt() == 1; }));

    openKindPage("channelCategoriesRow");
    EXPECT_EQ(text("pageTitle"), "Channel categories");
    ASSERT_TRUE(pumpUntil([&] { return focused(QStringLiteral("controlledRow:XXX Night")); }));
    QQuickItem *adult = item(QStringLiteral("controlledRow:XXX Night"));
    EXPECT_EQ(adult->property("actionIcon").toString(), "info");
    EXPECT_EQ(adult->property("icon").toString(), "lock");
    clickIn(QStringLiteral("controlledRow:XXX Night"), QStringLiteral("rowAction"));
    EXPECT_EQ(notices().text(),
              "Adult categories are put here automatically: they can't be moved back to the normal lists.");
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(shown("controlledRow:XXX Night"));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return navigator->depth() == 1; }));

    openKindPage("filmCategoriesRow");
    QQuickItem *drama = item(QStringLiteral("controlledRow:Drama"));
    ASSERT_NE(drama, nullptr);
    EXPECT_EQ(drama->property("actionIcon").toString(), "lockOpen");
    EXPECT_EQ(drama->property("icon").toString(), "eyeOff");
    EXPECT_TRUE(shown("releaseHint"));
    clickIn(QStringLiteral("controlledRow:Drama"), QStringLiteral("rowAction"));
    ASSERT_TRUE(pumpUntil([&] { return shown("confirmButton"); }));
    click(QStringLiteral("confirmButton"));
    ASSERT_TRUE(pumpUntil([&] { return shown("emptyText"); }));
    EXPECT_FALSE(shown("controlledRow:Drama"));
    EXPECT_FALSE(films->state().isCategoryHidden(QStringLiteral("Drama")));
}

// OK on a held-back category opens its list page on a compact window and its category page
// (of the controlled tab, the hidden films shown) on a wider one.
TEST_F(ControlledScene, CompactAndWideOpenTheirPageOfTheCategory)
{
    const struct {
        int width;
        const char *page;
        const char *screen;
    } cases[] = {{500, "filmListPage", "FilmListPage.qml"}, {1300, "filmCategoryPage", "FilmCategoryPage.qml"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        closeWindow();
        freshCase();
        playlists({QStringLiteral("1")}, {QStringLiteral("1")});
        login(QStringLiteral("1"));
        storeCatalogue();
        saveControlledCategories(CatalogueKind::movies, QStringLiteral("1"),
                                 OrderedTextSet::fromList({QStringLiteral("Action")}));
        makeHolders();
        runTask(channels->reloadChannels());
        ASSERT_TRUE(runTask(parental->setPin(QStringLiteral("1357"))));
        show(c.width);
        unlockWith(QStringLiteral("1357"));
        openKindPage("filmCategoriesRow");
        ASSERT_TRUE(pumpUntil([&] { return focused(QStringLiteral("controlledRow:Action")); }));
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return shown(c.page); }));
        EXPECT_EQ(navigator->top()->screen().fileName(), QString::fromLatin1(c.screen));
        EXPECT_EQ(text("pageTitle"), "Action");
        EXPECT_EQ(text("countLine"), "2 movies");
        EXPECT_TRUE(shown("poster-1"));
    }
}

} // namespace

// The category rows, the hint and the headed list offscreen, with real key and mouse events.

#include "shell_scene_fixture.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::pumpUntil;

namespace {

class CategoryRowsTest : public telvora::test::ShellSceneTest {};

} // namespace

// The action button is for pointers: the keys go from row to row past it, and OK on a row
// selects the row.
TEST_F(CategoryRowsTest, ActionButtonNeverTakesTheFocusAndOkSelectsTheRow)
{
    ASSERT_TRUE(scene.load(R"(
        property int selects: 0
        property int actions: 0
        TvTraversalPolicy { anchors.fill: parent
        FocusScope { anchors.fill: parent; focus: true
        FocusPanel {
            anchors.fill: parent
            Column {
                width: 400
                CategoryPanelRow { objectName: "first"; width: 400; title: "Action"; count: 12
                                   actionIcon: "star"; actionTooltip: "Move"
                                   onSelect: ++Window.window.selects; onAction: ++Window.window.actions }
                CategoryPanelRow { objectName: "second"; width: 400; title: "Drama"; count: 3; selected: true }
            }
        }}}
    )"));
    QQuickItem *button = scene.item(QStringLiteral("rowAction"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    scene.item(QStringLiteral("first"))->forceActiveFocus();
    scene.key(Qt::Key_Right);
    EXPECT_EQ(scene.focusName(), "first");
    scene.key(Qt::Key_Down);
    EXPECT_EQ(scene.focusName(), "second");
    scene.key(Qt::Key_Up);
    EXPECT_EQ(scene.focusName(), "first");
    scene.key(Qt::Key_Tab);
    EXPECT_NE(scene.focusName(), "rowAction");
    scene.item(QStringLiteral("first"))->forceActiveFocus();
    scene.key(Qt::Key_Return);
    EXPECT_EQ(windowCount("selects"), 1);
    EXPECT_EQ(windowCount("actions"), 0);

    // A click on the button runs the action, not the row's select, and leaves the focus.
    scene.click(button);
    EXPECT_EQ(windowCount("actions"), 1);
    EXPECT_EQ(windowCount("selects"), 1);
    EXPECT_EQ(scene.focusName(), "first");
}

TEST_F(CategoryRowsTest, HeadedListShowsItsHeadsThenItsItems)
{
    struct Case {
        const char *items;
        int entries;
        QString lastTitle;
    };
    const Case cases[] = {
        {"[]", 3, QStringLiteral("Recent")},
        {"[\"News\", \"Sport\"]", 5, QStringLiteral("Sport")},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(scene.load(QByteArray(R"(
            HeadedList {
                objectName: "list"; anchors.fill: parent
                head: [
                    Component { LiveCategoryRow { objectName: "entry"; title: "All channels"; width: 300 } },
                    Component { LiveCategoryRow { objectName: "entry"; title: "Favorites"; width: 300 } },
                    Component { LiveCategoryRow { objectName: "entry"; title: "Recent"; width: 300 } }
                ]
                items: )") + c.items + R"(
                itemDelegate: Component { LiveCategoryRow { objectName: "entry"; title: item; width: 300 } }
            }
        )"));
        QQuickItem *list = scene.item(QStringLiteral("list"));
        EXPECT_EQ(list->property("count").toInt(), c.entries) << c.items;
        QList<QQuickItem *> rows;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *at) {
            if (at->objectName() == QLatin1String("entry"))
                rows.append(at);
            for (QQuickItem *child : at->childItems())
                collect(child);
        };
        collect(list);
        ASSERT_EQ(rows.size(), c.entries) << c.items;
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        EXPECT_EQ(rows.last()->property("title").toString(), c.lastTitle) << c.items;
    }
}

// The rows of a headed list take the focus themselves, in no focus scope of their own: the
// arrows leave the list for the panel beside it, Tab goes on to the next row, and a focused
// row remains the page's focus when another panel is visited.
TEST_F(CategoryRowsTest, HeadedListRowsPassTheArrowsAndTabOn)
{
    ASSERT_TRUE(scene.load(R"(
        TvTraversalPolicy { anchors.fill: parent
        FocusScope { objectName: "page"; anchors.fill: parent; focus: true
        FocusPanel {
            width: 300; height: 600
            HeadedList {
                anchors.fill: parent
                head: [
                    Component { LiveCategoryRow { objectName: "all"; title: "All channels" } },
                    Component { LiveCategoryRow { objectName: "favorites"; title: "Favorites" } }
                ]
                items: ["News"]
                itemDelegate: Component { LiveCategoryRow { objectName: "row-" + itemIndex; title: item } }
            }
        }
        FocusPanel {
            x: 320; width: 300; height: 600
            TvFocusable { objectName: "beside"; y: 400; width: 300; height: 50 }
        }}}
    )"));
    scene.item(QStringLiteral("all"))->forceActiveFocus();
    const struct {
        Qt::Key key;
        const char *focus;
    } steps[] = {
        {Qt::Key_Down, "favorites"}, {Qt::Key_Down, "row-0"}, {Qt::Key_Right, "beside"},
        {Qt::Key_Left, "row-0"},     {Qt::Key_Up, "favorites"}, {Qt::Key_Tab, "row-0"},
        {Qt::Key_Tab, "beside"},
    };
    for (const auto &step : steps) {
        scene.key(step.key);
        EXPECT_EQ(scene.focusName().toStdString(), step.focus) << "after key " << int(&step - steps);
    }
    EXPECT_EQ(scene.item(QStringLiteral("row-0"))->property("title").toString(), "News");
}

// The title and the count beside it stand on the same baseline, with or without an icon; a
// title too long for the row stays on one line, cut with an ellipsis.
TEST_F(CategoryRowsTest, TheTitleAndTheCountShareTheirBaseline)
{
    for (const char *row : {"LiveCategoryRow { icon: \"tv\"; title: \"All channels\"; count: 4; width: 240 }",
                            "LiveCategoryRow { title: \"News\"; count: 12; width: 240 }",
                            "LiveCategoryRow { icon: \"tv\"; title: \"Toutes les chaînes du bouquet\"; count: 90003; width: 200 }"}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(scene.load(QByteArray("Column { ") + row + " }"));
        const auto baseline = [&](const char *name) {
            QQuickItem *text = scene.item(QString::fromLatin1(name));
            return text->mapToScene(QPointF(0, text->baselineOffset())).y();
        };
        EXPECT_NEAR(baseline("rowTitle"), baseline("rowCount"), 1.0);
        EXPECT_EQ(scene.item(QStringLiteral("rowTitle"))->property("lineCount").toInt(), 1);
    }
    EXPECT_TRUE(scene.item(QStringLiteral("rowTitle"))->property("truncated").toBool());
}

// The chevron, or the panels' action button in its place, stands on the count's centre line.
TEST_F(CategoryRowsTest, TheTrailingElementIsCentredOnTheCount)
{
    struct Case {
        const char *row;
        const char *trailing;
    };
    const Case cases[] = {
        {"LiveCategoryRow { title: \"News\"; count: 12; width: 300 }", "rowChevron"},
        {"CategoryPanelRow { title: \"Action\"; count: 225; width: 300 }", "rowChevron"},
        {"CategoryPanelRow { title: \"Action\"; count: 225; width: 300; actionIcon: \"lock\" }", "rowAction"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(scene.load(QByteArray("Column { ") + c.row + " }"));
        const auto centre = [&](const char *name) {
            QQuickItem *item = scene.item(QString::fromLatin1(name));
            return item ? item->mapToScene(QPointF(0, item->height() / 2)).y() : -1000.0;
        };
        EXPECT_NEAR(centre(c.trailing), centre("rowCount"), 1.5);
    }
}

// In the live screen's narrow pane (228 pixels at 1280) a head row's title takes a second line
// rather than an ellipsis, and the row grows to hold it.
TEST_F(CategoryRowsTest, ATwoLineTitleIsWholeAndInsideItsRow)
{
    ASSERT_TRUE(scene.load(R"(Column { LiveCategoryRow { objectName: "row"; icon: "history"; title: "Recently watched";
                                                          count: 0; width: 228; titleLines: 2 } })"));
    QQuickItem *row = scene.item(QStringLiteral("row"));
    QQuickItem *title = scene.item(QStringLiteral("rowTitle"));
    EXPECT_FALSE(title->property("truncated").toBool()) << title->width() << " " << title->property("lineCount").toInt() << " " << title->property("text").toString().toStdString();
    EXPECT_EQ(title->property("lineCount").toInt(), 2);
    const QRectF box = title->mapRectToItem(row, QRectF(0, 0, title->width(), title->property("contentHeight").toReal()));
    EXPECT_GE(box.top(), 0);
    EXPECT_LE(box.bottom(), row->height());
}

// Going down a headed list taller than its view: the row the focus reaches shows whole at the
// bottom, and the row at the top is never cut under the header above the list.
TEST_F(CategoryRowsTest, HeadedListMovesDownWithoutHalfARowAtItsTop)
{
    ASSERT_TRUE(scene.load(R"(
        TvTraversalPolicy { anchors.fill: parent
        FocusScope { anchors.fill: parent; focus: true
        FocusPanel {
            y: 72; width: 300; height: 300
            HeadedList {
                objectName: "list"; anchors.fill: parent; clip: true
                head: [ Component { LiveCategoryRow { objectName: "all"; title: "All channels" } } ]
                items: ["A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"]
                itemDelegate: Component { LiveCategoryRow { objectName: "row"; title: item } }
            }
        }}}
    )"));
    QQuickItem *list = scene.item(QStringLiteral("list"));
    scene.item(QStringLiteral("all"))->forceActiveFocus();
    for (int i = 0; i < 8; ++i) {
        scene.key(Qt::Key_Down);
        scene.settle();
        const qreal top = list->property("contentY").toReal();
        QQuickItem *first = nullptr;
        QMetaObject::invokeMethod(list, "itemAt", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(qreal, 1.0),
                                  Q_ARG(qreal, top));
        ASSERT_TRUE(first);
        EXPECT_NEAR(first->y(), top, 0.5) << "after " << i + 1 << " moves down";
        QQuickItem *focus = scene.window->activeFocusItem();
        const QRectF shown = focus->mapRectToItem(list, QRectF(0, 0, focus->width(), focus->height()));
        EXPECT_GE(shown.top(), -0.5);
        EXPECT_LE(shown.bottom(), list->height() + 0.5);
    }
}

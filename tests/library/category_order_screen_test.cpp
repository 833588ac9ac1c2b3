/*
 * Drives the state behind the category order screen directly, with no QML: keys, activation,
 * drags, moves to the top, reset and back. The state keeps the order on display and hands changes
 * to the fake source, so most tests check that order and the list of saves side by side. A key
 * move is saved at once, while a drag is saved when it is dropped. The last two tests cover the
 * signals of the row model and the page that the navigator opens.
 */
#include "library/category_order_screen.h"

#include "fake_order_source.h"
#include "library/category_order_rows.h"
#include "library/category_order_screen_state.h"
#include "shell/navigation/app_routes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

struct OrderScreen {
    // Declared before the state, which is given its address, so that it is destroyed after the
    // state.
    FakeOrderSource source;
    CategoryOrderScreenState state;
    bool pointer = false;

    explicit OrderScreen(QStringList pinned = {})
    {
        // Nothing here emits changed, so the pinned names have to be in place before the state
        // takes the source.
        source.pinned = std::move(pinned);
        // Reads the flag at call time, so a test can switch to pointer input after construction.
        // It captures this, so the struct has to stay where it was built.
        state.pointerCheck = [this] { return pointer; };
        state.setSource(&source);
    }
    QString order() const { return state.displayedOrder().join(QString()); }
    // An empty save, as Reset makes, joins to an empty string: {"ACBDE", ""} means two saves, {}
    // means none.
    QStringList saved() const
    {
        QStringList joined;
        for (const QStringList &save : source.saves)
            joined.append(save.join(QString()));
        return joined;
    }
    bool key(const QString &row, int key, int modifiers = Qt::NoModifier)
    {
        return state.handleKey(row, key, modifiers);
    }
};

TEST(CategoryOrderScreen, GrabMoveDropAndCancel)
{
    struct Case {
        const char *name;
        QStringList pinnedBefore;
        std::function<void(OrderScreen &)> steps;
        QString order;
        QStringList saves;
        QString grabbed;
    };
    const Case cases[] = {
        {"grab the third, up twice, Escape: the automatic order again", {},
         [](OrderScreen &s) {
             s.state.activate("C");
             EXPECT_EQ(s.state.grabbedName(), "C");
             EXPECT_FALSE(s.state.orderAtGrab());
             EXPECT_TRUE(s.key("C", Qt::Key_Up));
             EXPECT_TRUE(s.key("C", Qt::Key_Up));
             EXPECT_EQ(s.order(), "CABDE");
             // No order was stored at the grab, so Escape saves the empty order and not ABCDE; the
             // automatic order then shows again.
             EXPECT_TRUE(s.key("C", Qt::Key_Escape));
         },
         "ABCDE", {"ACBDE", "CABDE", ""}, ""},
        {"the same with a stored order: the order at grab time again", {"E"},
         [](OrderScreen &s) {
             s.state.activate("B");
             ASSERT_TRUE(s.state.orderAtGrab());
             s.key("B", Qt::Key_Up);
             s.key("B", Qt::Key_Up);
             EXPECT_EQ(s.order(), "BEACD");
             // With E pinned the start is EABCD. Escape saves that full order, not just the one
             // name that was pinned.
             s.key("B", Qt::Key_Escape);
         },
         "EABCD", {"EBACD", "BEACD", "EABCD"}, ""},
        {"back while grabbed cancels and stays", {},
         [](OrderScreen &s) {
             s.state.activate("B");
             s.key("B", Qt::Key_Down);
             EXPECT_TRUE(s.state.back());
             // The first call used up the grab, so back now reports that it had nothing to cancel.
             EXPECT_FALSE(s.state.back());
         },
         "ABCDE", {"ACBDE", ""}, ""},
        {"OK again drops the row where it is", {},
         [](OrderScreen &s) {
             s.state.activate("D");
             s.key("D", Qt::Key_Up);
             // The move was saved when the key was handled, so the drop adds no second save.
             s.state.activate("D");
         },
         "ABDCE", {"ABDCE"}, ""},
        {"up on the grabbed first row and down on the grabbed last are handled and do nothing", {},
         [](OrderScreen &s) {
             s.state.activate("A");
             EXPECT_TRUE(s.key("A", Qt::Key_Up));
             // Drops A so that the next call can grab E, which stays grabbed to the end of the
             // case.
             s.state.activate("A");
             s.state.activate("E");
             EXPECT_TRUE(s.key("E", Qt::Key_Down));
             EXPECT_FALSE(s.key("E", Qt::Key_Left));
         },
         "ABCDE", {}, "E"},
        {"Shift+Down on a row not grabbed moves it without grabbing; plain keys are left to focus", {},
         [](OrderScreen &s) {
             EXPECT_TRUE(s.key("B", Qt::Key_Down, Qt::ShiftModifier));
             EXPECT_FALSE(s.key("B", Qt::Key_Down));
             EXPECT_FALSE(s.key("B", Qt::Key_Escape));
             EXPECT_TRUE(s.key("A", Qt::Key_Up, Qt::ShiftModifier));
         },
         "ACBDE", {"ACBDE"}, ""},
        {"a pointer moves a row to the top, and the first row nowhere", {},
         [](OrderScreen &s) {
             s.pointer = true;
             s.state.activate("D");
             // D is on top by now, so this saves nothing, and with a pointer it grabs nothing
             // either.
             s.state.activate("D");
         },
         "DABCE", {"DABCE"}, ""},
        {"Reset after moves stores the empty order", {"C"},
         [](OrderScreen &s) {
             s.state.activate("B");
             s.key("B", Qt::Key_Up);
             // B is still grabbed here; Reset ends the grab as well as clearing the order.
             s.state.reset();
         },
         "ABCDE", {"CBADE", ""}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OrderScreen s(c.pinnedBefore);
        c.steps(s);
        EXPECT_EQ(s.order(), c.order);
        EXPECT_EQ(s.saved(), c.saves);
        EXPECT_EQ(s.state.grabbedName(), c.grabbed);
    }
}

TEST(CategoryOrderScreen, MoveToTopNamesTheRowThatFollowed)
{
    OrderScreen s;
    EXPECT_EQ(s.state.moveToTop("B"), "C");
    EXPECT_EQ(s.order(), "BACDE");
    // E was the last row, so no row followed it and the answer is empty.
    EXPECT_EQ(s.state.moveToTop("E"), "");
    EXPECT_EQ(s.order(), "EBACD");
    EXPECT_EQ(s.state.moveToTop("E"), "");
    EXPECT_EQ(s.saved(), QStringList({"BACDE", "EBACD"}));
}

TEST(CategoryOrderScreen, WithoutAPlaylistKeyTheLiveListStaysAsItWas)
{
    OrderScreen s;
    s.source.hasKey = false;
    s.state.dragMove(0, 3);
    EXPECT_EQ(s.order(), "BCDAE");
    // The drop still reaches the source, but with no key the order is not kept and the display
    // goes back to ABCDE.
    s.state.drop();
    EXPECT_EQ(s.saved(), QStringList({"BCDAE"}));
    EXPECT_EQ(s.order(), "ABCDE");
}

TEST(CategoryOrderScreen, RowsMoveRatherThanReset)
{
    OrderScreen s;
    CategoryOrderRows &rows = *s.state.rows();
    QSignalSpy moves(&rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);

    s.state.moveBy("D", -2);
    s.state.dragMove(4, 1);
    s.state.dragMove(1, 2);
    // D goes from index 3 to 1, saved as ADBCE. The two drags give AEDBC and then ADEBC, saved
    // once by this drop: three row moves, two saves.
    s.state.drop();
    EXPECT_EQ(s.order(), "ADEBC");
    EXPECT_EQ(s.saved(), QStringList({"ADBCE", "ADEBC"}));
    EXPECT_EQ(moves.count(), 3);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(rows.data(rows.index(0), CategoryOrderRows::FirstRole).toBool());
    EXPECT_FALSE(rows.data(rows.index(1), CategoryOrderRows::FirstRole).toBool());

    s.state.activate("E");
    EXPECT_TRUE(rows.data(rows.index(2), CategoryOrderRows::GrabbedRole).toBool());
    s.source.names.append("F");
    // A new name is no move of a known row, so the model resets, once, even while E is grabbed.
    emit s.source.changed();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(rows.count(), 6);
}

TEST(CategoryOrderScreen, LiveOpensTheNamedRouteOtherKindsAPageOfTheirKind)
{
    Navigator navigator(std::make_shared<AppRouteTable>());
    navigator.start(routes::films);
    FakeOrderSource source;
    openCategoryOrder(navigator, CatalogueKind::live);
    ASSERT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.top()->name(), routes::categoryOrder);

    // Series goes to a page built for its kind, and the source travels as a page property, the
    // same object and not a copy.
    openCategoryOrder(navigator, CatalogueKind::series, &source);
    ASSERT_EQ(navigator.depth(), 3);
    Route *page = navigator.top();
    EXPECT_TRUE(page->screen().toString().endsWith("/CategoryOrderScreen.qml"));
    EXPECT_EQ(page->kind(), RouteKind::standard);
    EXPECT_EQ(page->arguments().value("kind").toString(), "series");
    EXPECT_EQ(page->pageProperties().value("source").value<QObject *>(), &source);
}

} // namespace

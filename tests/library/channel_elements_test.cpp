// The channel grid, tile, row, title and source badge offscreen, driven by real keys, over a
// channels holder with stored playlists and a channel list model.

#include "catalogue/channel_item.h"
#include "channel_scene_fixture.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace telvora;
using telvora::test::findQuickItem;
using telvora::test::pumpUntil;
using telvora::test::runTask;

namespace {

// The scene texts below hold no import lines; load() passes these with each of them, so a type
// from a further module needs its import added here.
const QByteArray kImports =
    "import Telvora.Shell\nimport Telvora.Catalogue\nimport Telvora.Library\nimport Telvora.Browse\n";

// The number i goes only into the address, so channels with the same name still differ by URL. The
// category is read as UTF-8 because tests pass accented ones such as "Actualités".
ChannelPtr makeChannel(const QString &name, int i, const char *source = "a", const char *category = "News")
{
    return telvora::test::storedChannel(name, QStringLiteral("http://host/live/%1").arg(i), QString::fromLatin1(source),
                                        QString::fromUtf8(category));
}

class ChannelElementsTest : public telvora::test::ChannelSceneTest {
protected:
    // Wraps the items in a root object that declares holder and model, then fills both from the
    // fixture. makeHolder() and setModel() must come first: the raw pointers are read here once,
    // so a model replaced later would leave the scene with a dangling one. Until they are set, the
    // bindings see null.
    bool load(const QByteArray &items)
    {
        if (!scene.load("id: root\nproperty ChannelsHolder holder: null\nproperty CatalogueListModel model: null\n" +
                            items,
                        kImports, 800, 600))
            return false;
        scene.object->setProperty("holder", QVariant::fromValue(holder.get()));
        scene.object->setProperty("model", QVariant::fromValue(model.get()));
        return true;
    }
    QQuickItem *item(const QString &name) const { return scene.item(name); }
    // Searches below one named owner, because names such as "channelName" occur in several labels
    // and tiles at once. The result is null while the owner or the part does not exist, which lets
    // callers wait for it with pumpUntil().
    QQuickItem *part(const QString &owner, const char *name) const
    {
        QQuickItem *o = item(owner);
        return o ? findQuickItem(o, QString::fromLatin1(name)) : nullptr;
    }
    // Reads a number declared on the scene's root. A name the root does not declare also gives 0,
    // so a misspelt one looks like an untouched counter.
    int windowInt(const char *name) const { return scene.object->property(name).toInt(); }
};

// Three title labels: channels of playlist "a", of "b" and of a playlist no longer stored.
const QByteArray kTitles = R"(
    property channelItem fromA
    property channelItem fromB
    property channelItem fromGone
    property channelItem longFromA
    Column {
        width: 400
        ChannelTitleLabel { objectName: "titleA"; width: 400; channel: root.fromA; holder: root.holder }
        ChannelTitleLabel { objectName: "titleB"; width: 400; channel: root.fromB; holder: root.holder }
        ChannelTitleLabel { objectName: "titleGone"; width: 400; channel: root.fromGone; holder: root.holder }
        ChannelTitleLabel { objectName: "titleNoHolder"; width: 400; channel: root.fromA }
        ChannelTitleLabel { objectName: "titleNarrow"; width: 127; channel: root.longFromA; holder: root.holder }
    }
)";

} // namespace

TEST_F(ChannelElementsTest, SourceBadgeOnlyWithTwoActivePlaylistsAndAStoredSource)
{
    // Both playlists are set up first, then the active ids are cut back to "a" before makeHolder()
    // reads them. The later switch to two active playlists therefore happens in a scene that is
    // already showing.
    activate({QStringLiteral("a"), QStringLiteral("b")});
    PlaylistRegistry::saveActiveIds({QStringLiteral("a")});
    makeHolder();
    setModel({});
    ASSERT_TRUE(load(kTitles));
    scene.object->setProperty("fromA", QVariant::fromValue(ChannelItem(makeChannel("Alpha", 1, "a"))));
    scene.object->setProperty("fromB", QVariant::fromValue(ChannelItem(makeChannel("Beta", 2, "b"))));
    scene.object->setProperty("fromGone", QVariant::fromValue(ChannelItem(makeChannel("Gamma", 3, "gone"))));
    scene.object->setProperty("longFromA", QVariant::fromValue(ChannelItem(makeChannel("Cinéma Classique Premium", 4, "a"))));
    const QStringList titles = {"titleA", "titleB", "titleGone", "titleNoHolder"};
    const auto badge = [&](const QString &title) { return part(title, "sourceBadge"); };
    // The parent of the item named "sourceBadge" carries both the visibility and the text signal
    // watched below, so visibility is asked there.
    const auto badgeShown = [&](const QString &title) { return badge(title)->parentItem()->isVisible(); };

    // One active playlist: no badge, and the label is only its name.
    for (const QString &title : titles) {
        EXPECT_FALSE(badgeShown(title)) << title.toStdString();
        // Equal implicit widths prove that a hidden badge leaves no gap behind: the label asks for
        // exactly the width of its name.
        EXPECT_EQ(item(title)->implicitWidth(), part(title, "channelName")->implicitWidth()) << title.toStdString();
    }

    // A second playlist active: every channel of a stored playlist names it.
    QSignalSpy badgeTexts(badge("titleA")->parentItem(), SIGNAL(textChanged()));
    // The spy above is attached by signal name, as QQuickItem itself has no textChanged, and it
    // must exist before this change of the active ids, or the one text change expected later would
    // be missed.
    runTask(holder->applyActiveIds({QStringLiteral("a"), QStringLiteral("b")}));
    struct Case {
        const char *title;
        bool shown;
        const char *text;
    };
    // "titleNoHolder" shows the same channel as "titleA", so the missing holder alone explains its
    // missing badge. "titleGone" has a holder, but its source "gone" is not among the stored
    // playlists.
    const Case cases[] = {{"titleA", true, "Playlist a"}, {"titleB", true, "Playlist b"}, {"titleGone", false, ""},
                          {"titleNoHolder", false, ""}};
    for (const Case &c : cases) {
        const QString title = QString::fromLatin1(c.title);
        EXPECT_EQ(badgeShown(title), c.shown) << c.title;
        EXPECT_EQ(part(title, "sourceBadgeText")->property("text").toString(), c.text) << c.title;
    }
    EXPECT_LE(badge("titleA")->width(), 110);
    EXPECT_GT(item("titleA")->implicitWidth(), part("titleA", "channelName")->implicitWidth() + 8);
    // In a tile's narrow label the badge gives way: the name keeps most of the width and the
    // badge, cut, stays inside the label.
    QQuickItem *narrowName = part("titleNarrow", "channelName");
    // 127 is the width kTitles gives this label, so the name must keep at least 76.2 pixels
    // although its text and the badge together want more.
    EXPECT_GE(narrowName->width(), 127 * 0.6);
    EXPECT_TRUE(badgeShown("titleNarrow"));
    // The badge's own x counts from its parent, so its extent is mapped into the label before it
    // is compared. Only left and right matter, hence a rectangle one pixel high. The right edge
    // may pass 127 by half a pixel, which leaves room for rounding.
    const QRectF narrowBadge = badge("titleNarrow")->mapRectToItem(item("titleNarrow"), QRectF(0, 0, badge("titleNarrow")->width(), 1));
    EXPECT_GT(narrowBadge.left(), narrowName->width());
    EXPECT_LE(narrowBadge.right(), 127.5);

    // Another change of the channels state leaves the badge's text alone.
    EXPECT_EQ(badgeTexts.count(), 1);
    // The layout is a field the badge does not show. A second textChanged here would mean that
    // each published state makes the badges compute and announce their text again.
    holder->setGridLayout(false);
    EXPECT_EQ(badgeTexts.count(), 1);
}

namespace {

// The root turns the grid's signal into plain properties: a count, the last index and the last
// name. Tests read these after a key press, and the count also shows a selection that fired twice.
const QByteArray kGrid = R"(
    property int selections: 0
    property int lastSelected: -1
    property string lastName
    TvTraversalPolicy { anchors.fill: parent
    FocusScope { anchors.fill: parent; focus: true
    ChannelGrid {
        id: grid
        objectName: "grid"
        anchors.fill: parent
        model: root.model
        holder: root.holder
        onChannelSelected: function (index, channel) {
            ++root.selections; root.lastSelected = index; root.lastName = channel.name
        }
    }}}
)";

// A row only reports that it was selected. The root keeps the chosen index and each row derives
// its mark from it, so exactly one row matches at a time and moving the focus cannot change the
// choice.
const QByteArray kRows = R"(
    property int chosen: 0
    TvTraversalPolicy { anchors.fill: parent
    FocusScope { anchors.fill: parent; focus: true
    FocusPanel {
        anchors.fill: parent
        allowedDirections: FocusPanel.Up | FocusPanel.Down
        FocusListView {
            anchors.fill: parent
            model: root.model
            delegate: ChannelListRow {
                required property var model
                objectName: "row-" + index
                width: ListView.view.width
                channel: model.channel
                holder: root.holder
                selected: index === root.chosen
                onSelect: root.chosen = index
            }
        }
    }}}
)";

} // namespace

TEST_F(ChannelElementsTest, GridTilesMoveWithTheArrowsSelectWithOkAndShowProviderTextsAsTyped)
{
    activate({QStringLiteral("a")});
    makeHolder();
    std::vector<ChannelPtr> channels;
    channels.push_back(makeChannel(QStringLiteral("<b>Bold</b> TV"), 0, "a", "<i>News</i>"));
    for (int i = 1; i < 20; ++i)
        channels.push_back(makeChannel(QStringLiteral("Channel %1").arg(i), i));
    setModel(std::move(channels));
    ASSERT_TRUE(load(kGrid));
    // The tiles may appear after load() has returned, so the test waits for one of them before it
    // reads sizes or sends keys.
    ASSERT_TRUE(pumpUntil([&] { return item("channelTile-6") != nullptr; }));
    const int columns = item("grid")->property("layout").toMap().value("columns").toInt();
    ASSERT_GT(columns, 1);
    EXPECT_EQ(item("channelTile-0")->width(), item("grid")->property("layout").toMap().value("cellWidth").toDouble());
    {
        // The size class follows the width the screens are laid out in, not the window's: on a
        // zoomed television frame of 1,920 pixels the media is 1,000 wide (medium, 5 columns).
        const auto columnsFor = [&](double mediaWidth) {
            // The layout is read straight after the width is set, with no event loop in between,
            // so the column count has to follow the media width at once.
            app.setMediaWidth(mediaWidth);
            return item("grid")->property("layout").toMap().value("columns").toInt();
        };
        EXPECT_EQ(columnsFor(1300), 7);
        EXPECT_EQ(columnsFor(1000), 5);
        EXPECT_EQ(columnsFor(500), 3);
        // Zero takes the override away and the first column count comes back. The key steps below
        // depend on this, since they compute the expected tiles from that count.
        app.setMediaWidth(0);
        EXPECT_EQ(item("grid")->property("layout").toMap().value("columns").toInt(), columns);
    }

    // The provider's markup is shown as typed, and the category stands in for the programme.
    QQuickItem *name = part("channelTile-0", "channelName");
    EXPECT_EQ(name->property("text").toString(), "<b>Bold</b> TV");
    EXPECT_EQ(name->property("textFormat").toInt(), int(Qt::PlainText));
    // The category text can come later than its tile, so it is awaited by itself before its
    // content is read.
    ASSERT_TRUE(pumpUntil([&] { return part("channelTile-0", "tileCategory") != nullptr; }));
    EXPECT_EQ(part("channelTile-0", "tileCategory")->property("text").toString(), "<i>News</i>");
    EXPECT_EQ(part("channelTile-0", "tileCategory")->property("textFormat").toInt(), int(Qt::PlainText));
    // No logo: the placeholder's two letters.
    EXPECT_TRUE(part("channelTile-1", "logoPlaceholder")->isVisible());

    item("channelTile-0")->forceActiveFocus();
    scene.key(Qt::Key_Right);
    EXPECT_EQ(scene.focusName(), "channelTile-1");
    // Down keeps the column and moves one row, which adds the column count to the index: with 5
    // columns, tile 1 leads to tile 6.
    scene.key(Qt::Key_Down);
    EXPECT_EQ(scene.focusName(), QStringLiteral("channelTile-%1").arg(1 + columns));
    QTest::keyClick(scene.window, Qt::Key_Return);
    EXPECT_EQ(windowInt("selections"), 1);
    EXPECT_EQ(windowInt("lastSelected"), 1 + columns);
    // Channels from 1 on are named after their index, so the name proves that the signal carried
    // the channel of the focused tile and not only the right number.
    EXPECT_EQ(scene.object->property("lastName").toString(), QStringLiteral("Channel %1").arg(1 + columns));
}

// A focused tile draws its focus border and tint over the tile; the texts under the picture (a
// channel's name and programme, a film's or series' title) keep clear of the border: each of
// their pixels drawn unfocused is drawn again focused, tinted at most.
TEST_F(ChannelElementsTest, FocusedTilesLeaveTheirTextsUncovered)
{
    activate({QStringLiteral("a")});
    makeHolder();
    setModel({makeChannel(QStringLiteral("Infos 1003"), 0, "a", "Actualités"),
              makeChannel(QStringLiteral("Jour 2"), 1, "a", "Journal")});
    // The rectangle is declared first and so lies below everything else. It gives the texts an
    // even background, which the pixel comparison needs to tell ink from empty space.
    ASSERT_TRUE(load("Rectangle { anchors.fill: parent; color: App.theme.background }\n" + kGrid + R"(
        Row {
            x: 400; y: 20; spacing: 40
            FilmCard { objectName: "filmTile"; width: 127; title: "Il était une fois" }
            SeriesCard { objectName: "seriesTile"; width: 127; title: "Jeux de l'aube" }
        }
    )"));
    ASSERT_TRUE(pumpUntil([&] { return part("channelTile-0", "tileCategory") != nullptr; }));
    const struct {
        const char *tile;
        const char *picture;
    } tiles[] = {
        {"channelTile-0", "logoCard"},
        {"filmTile", "poster"},
        {"seriesTile", "poster"},
    };
    for (const auto &t : tiles) {
        SCOPED_TRACE(t.tile);
        QQuickItem *tile = item(QString::fromLatin1(t.tile));
        QQuickItem *picture = part(QString::fromLatin1(t.tile), t.picture);
        ASSERT_TRUE(tile && picture);
        // What stands under the picture and its outline, in the window's pixels.
        const QRectF texts = tile->mapRectToScene(
            QRectF(0, picture->height() + 2, tile->width(), tile->height() - picture->height() - 2));
        // The focus is taken off the tiles before the first picture. From the second round on, the
        // tile of the round before would otherwise still hold it.
        scene.window->contentItem()->forceActiveFocus();
        scene.settle();
        const QImage plain = scene.window->grabWindow();
        tile->forceActiveFocus();
        ASSERT_TRUE(pumpUntil([&] { return tile->hasActiveFocus(); }));
        scene.settle();
        const QImage focused = scene.window->grabWindow();
        // Item coordinates are logical while the grabbed pictures are in device pixels. At a ratio
        // of 2, x = 10 is pixel 20; the failure message divides again to give positions inside the
        // text area.
        const qreal ratio = plain.devicePixelRatio();
        // One pixel near the top left corner of the text area stands for the background, so no
        // glyph may reach that corner.
        const QColor background = plain.pixelColor(int(texts.left() * ratio), int((texts.top() + 1) * ratio));
        int ink = 0;
        QStringList covered;
        for (int y = int(texts.top() * ratio); y < int(texts.bottom() * ratio); ++y) {
            for (int x = int(texts.left() * ratio); x < int(texts.right() * ratio); ++x) {
                const QColor was = plain.pixelColor(x, y);
                // The distance is the largest difference in one colour channel, not a sum: (240,
                // 240, 240) and (200, 238, 240) are 40 apart, just enough to count as ink below.
                const auto distance = [](const QColor &a, const QColor &b) {
                    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                     std::abs(a.blue() - b.blue())});
                };
                // Pixels close to the background, such as the soft edges of glyphs, are left out,
                // because a tint alone could change them without hiding any text.
                if (distance(was, background) < 40)
                    continue;
                // Ink is counted even after five covered positions are listed; the limit only
                // keeps the failure message short.
                ++ink;
                // The focus tint is 8 % of the on-surface colour: at most about 20 per channel.
                if (distance(focused.pixelColor(x, y), was) > 28 && covered.size() < 5)
                    covered << QStringLiteral("(%1, %2)").arg(x / ratio - texts.left()).arg(y / ratio - texts.top());
            }
        }
        // Without this check a tile that drew no text would pass, since no pixel could then be
        // found covered.
        EXPECT_GT(ink, 50) << "the texts are drawn";
        EXPECT_TRUE(covered.isEmpty()) << "text pixels covered at " << covered.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(ChannelElementsTest, ListRowsMarkTheSelectedOneAndShowTheInitial)
{
    activate({QStringLiteral("a")});
    makeHolder();
    setModel({makeChannel(QString(), 0), makeChannel(QStringLiteral(" éclair"), 1), makeChannel(QStringLiteral("Zed"), 2),
              makeChannel(QStringLiteral("Yon"), 3)});
    ASSERT_TRUE(load(kRows));
    ASSERT_TRUE(pumpUntil([&] { return item("row-3") != nullptr; }));
    // An empty name falls back to a question mark. The second name starts with a space and a small
    // accented letter, so the initial has to skip the blank and be put in upper case beyond ASCII.
    EXPECT_EQ(part("row-0", "rowInitial")->property("text").toString(), "?");
    EXPECT_EQ(part("row-1", "rowInitial")->property("text").toString(), "É");
    EXPECT_EQ(part("row-2", "rowInitial")->property("text").toString(), "Z");

    // Collects the indexes of all marked rows rather than testing one, so two marks at once or
    // none at all fail the comparison as well.
    const auto marked = [&] {
        std::vector<int> rows;
        for (int i = 0; i < 4; ++i)
            if (part(QStringLiteral("row-%1").arg(i), "selectedMark")->isVisible())
                rows.push_back(i);
        return rows;
    };
    EXPECT_EQ(marked(), std::vector<int>{0});
    EXPECT_TRUE(part("row-0", "rowBackground")->isVisible());

    item("row-0")->forceActiveFocus();
    scene.key(Qt::Key_Down);
    scene.key(Qt::Key_Down);
    EXPECT_EQ(scene.focusName(), "row-2");
    // Moving the focus does not choose.
    EXPECT_EQ(marked(), std::vector<int>{0});
    QTest::keyClick(scene.window, Qt::Key_Return);
    EXPECT_EQ(marked(), std::vector<int>{2});
    EXPECT_FALSE(part("row-0", "rowBackground")->isVisible());
    EXPECT_TRUE(part("row-2", "rowBackground")->isVisible());
    // Moving on from row 2 shows that choosing it left the focus there and did not rebuild the
    // rows under it.
    scene.key(Qt::Key_Up);
    EXPECT_EQ(scene.focusName(), "row-1");
}

// A poster grid, a list of channel rows and a programme panel drawn together in both languages;
// with TELVORA_PICTURES_DIR set, the pictures are written there to be looked at.

#include "catalogue/channel_item.h"
#include "channel_scene_fixture.h"
#include "shell/theme.h"
#include "sources/now_next_state.h"
#include "support/fake_programme_guide.h"

#include <QDateTime>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::Programmes;
using telvora::test::at;
using telvora::test::pumpUntil;
using telvora::test::show;
using telvora::test::runTask;

namespace {

// Nothing inside the Loader exists until ready turns true, so the rows and the panel are first
// created with holder, channels, guide and shown already in place instead of null. The widths add
// up to the window given to load: 560 + 1 + 420 + 1 + 418 = 1400, so a column that changes size
// must take the difference from another one.
const QByteArray kScene = R"(
    id: root
    property ChannelsHolder holder: null
    property CatalogueListModel channels: null
    property ProgrammeGuide guide: null
    property channelItem shown
    property bool ready: false
    color: App.theme.background
    Loader {
        anchors.fill: parent
        active: root.ready
        sourceComponent: Row {
            spacing: 0
            PosterGrid {
                objectName: "posters"
                width: 560
                height: 800
                selectedKey: "f2"
                favouriteKeys: ["f1", "f4"]
                model: ListModel {
                    ListElement { key: "f0"; name: "The Long Night of the Northern Lighthouse"; image: ""; rating: 7.25 }
                    ListElement { key: "f1"; name: "Amélie"; image: ""; rating: 8.3 }
                    ListElement { key: "f2"; name: "Heat"; image: ""; rating: 0 }
                    ListElement { key: "f3"; name: "<b>Tagged</b> title"; image: ""; rating: 6.04 }
                    ListElement { key: "f4"; name: "Le Fabuleux Destin"; image: ""; rating: 9 }
                    ListElement { key: "f5"; name: "Stalker"; image: ""; rating: 8.1 }
                    ListElement { key: "f6"; name: "Solaris"; image: ""; rating: 7.9 }
                    ListElement { key: "f7"; name: "Mirror"; image: ""; rating: 8 }
                }
            }
            Rectangle { width: 1; height: 800; color: App.theme.outline }
            FocusListView {
                objectName: "rows"
                width: 420
                height: 800
                model: root.channels
                delegate: ChannelListRow {
                    required property var model
                    objectName: "row-" + index
                    width: 420
                    channel: model.channel
                    holder: root.holder
                    guide: root.guide
                    selected: index === 1
                }
            }
            Rectangle { width: 1; height: 800; color: App.theme.outline }
            Item {
                width: 418
                height: 800
                ChannelProgrammeList {
                    objectName: "programmes"
                    x: 20
                    y: 20
                    width: 378
                    height: 760
                    guide: root.guide
                    channel: root.shown
                }
            }
        }
    }
)";

const QByteArray kImports =
    "import Telvora.Shell\nimport Telvora.Catalogue\nimport Telvora.Sources\nimport Telvora.Library\n";

// Fixes the time, the fonts and the now/next data before the scene is drawn, so that the pictures
// and the texts checked do not depend on when the test runs or on what ran before it.
class ElementPicturesTest : public telvora::test::ChannelSceneTest {
protected:
    void SetUp() override
    {
        ChannelSceneTest::SetUp();
        // 22:10 falls inside the show from 21:50 to 22:40 that the test puts in the guide, so
        // there is a programme on now to label.
        clock.setMicros(at(16, 22, 10));
        loadAppFonts();
        // The cache is one shared object, and entries left there by an earlier test could
        // otherwise show up in these rows.
        NowNextCache::shared().clear();
    }

    // Declared before the scene, which is given a plain pointer to it: members are destroyed in
    // reverse order, so the scene goes first.
    telvora::test::ReadyGuide guide;
    telvora::test::QmlScene scene;
};

} // namespace

TEST_F(ElementPicturesTest, GridRowsAndProgrammePanelInBothLanguages)
{
    // Both playlists are made active because the channels below are dealt out between them, even
    // indexes to "a" and odd ones to "b".
    activate({QStringLiteral("a"), QStringLiteral("b")});
    makeHolder();

    // The names cover markup that could be taken for rich text, an empty name, and a long accented
    // one. The accents are the reason for fromUtf8 below.
    const char *names[] = {"France 24 HD", "Arte", "<i>Canal</i> Sport", "", "Euronews", "TV5 Monde Info Longue Chaîne"};
    std::vector<ChannelPtr> channels;
    for (int i = 0; i < 6; ++i) {
        const QString url = QStringLiteral("xt:%1").arg(i);
        channels.push_back(telvora::test::storedChannel(QString::fromUtf8(names[i]), url,
                                                        QLatin1String(i % 2 ? "b" : "a"), QStringLiteral("Information")));
        // Channel 2 gets no list, so one row is drawn without programme data. Channel 4 gets a
        // title too long for a row 420 wide.
        if (i != 2)
            guide.lists[url] = {show(i == 4 ? "No end in sight: the very long title of the late news" : "Le Journal",
                                     at(16, 21, 50), at(16, 22, 40))};
    }
    // Replaces the single show the loop stored for channel 1. The fourth show starts at 0:20 on
    // the 17th and is the first one after midnight, which gives the panel a header for tomorrow.
    // Counted from 0 after the show on now, it has index 2.
    guide.lists[QStringLiteral("xt:1")] = {
        show("Le Journal de la nuit", at(16, 21, 50), at(16, 22, 40),
             QStringLiteral("The day's news from around the world, with the evening's guests, the weather and a "
                            "look at tomorrow's papers. Presented live from Paris.")),
        show("Cinéma : Les Enfants du paradis", at(16, 22, 40), at(16, 23, 55)),
        show("Court métrage", at(16, 23, 55), at(17, 0, 20)),
        show("Documentaire", at(17, 0, 20), at(17, 1, 30)),
        show("Musique", at(17, 1, 30), at(17, 3, 0)),
    };
    setModel(channels);

    struct Case {
        const char *language;
        const char *onNow;
        const char *tomorrow;
    };
    const Case cases[] = {{"en", "ON NOW", "TOMORROW"}, {"fr", "EN CE MOMENT", "DEMAIN"}};
    const QString folder = qEnvironmentVariable("TELVORA_PICTURES_DIR");
    for (const Case &c : cases) {
        // The language is set before the load, so each pass builds a new scene with its texts in
        // that language.
        language.setLanguage(QString::fromLatin1(c.language));
        ASSERT_TRUE(scene.load(kScene, kImports, 1400, 800));
        scene.object->setProperty("holder", QVariant::fromValue(holder.get()));
        scene.object->setProperty("channels", QVariant::fromValue(model.get()));
        // fromValue takes the type from its argument, so the cast makes the variant hold the base
        // pointer type that the guide property declares.
        scene.object->setProperty("guide", QVariant::fromValue(static_cast<ProgrammeGuide *>(&guide)));
        scene.object->setProperty("shown", QVariant::fromValue(ChannelItem(channels[1])));
        // Set last, because this starts the Loader, which needs the four properties above.
        scene.object->setProperty("ready", true);
        // Row 5 is the last of the six channels, so with it and a visible label both the list and
        // the panel have been filled. The assertion also protects the next lines, which use the
        // label without a null check.
        ASSERT_TRUE(pumpUntil([&] {
            QQuickItem *label = scene.item("onNowLabel");
            return label && label->isVisible() && scene.item("row-5");
        })) << c.language;
        scene.settle();
        EXPECT_EQ(scene.item("onNowLabel")->property("text").toString(), c.onNow);
        EXPECT_EQ(scene.item("dayHeader-2")->property("text").toString(), c.tomorrow);
        // The grabbed image is measured in device pixels, so a width of 1400 also means a scale of
        // 1; at a scale of 2 it would be 2800.
        const QImage picture = scene.window->grabWindow();
        ASSERT_EQ(picture.width(), 1400);
        if (!folder.isEmpty())
            picture.save(QDir(folder).filePath(QStringLiteral("browsing-elements-%1.png").arg(c.language)));
    }
}

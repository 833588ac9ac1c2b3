// Texts of the shared elements offscreen: their sizes in logical pixels and their weights drawn
// from the weight's own face, measured against the same words at the regular weight.

#include "shell/theme.h"
#include "shell_scene_fixture.h"

#include <QFontInfo>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

class TextWeightsTest : public telvora::test::ShellSceneTest {
protected:
    void SetUp() override
    {
        ShellSceneTest::SetUp();
        ASSERT_TRUE(loadAppFonts());
    }
};

} // namespace

// A weight asked of "Archivo" alone draws the regular face: the words come out exactly as wide
// as at 400. Each weighted text here must be visibly wider than the same words at the regular
// weight and size, and be of the size in logical pixels its element gives.
TEST_F(TextWeightsTest, WeightedTextsAreWiderThanTheRegularFaceAtTheirSize)
{
    struct Case {
        const char *element;
        const char *text; // object name of the measured text
        int pixelSize;
    };
    const Case cases[] = {
        {"LiveCategoryRow { title: \"Recently watched\"; count: 12; bold: true; width: 400 }", "rowTitle", 15},
        {"LiveCategoryRow { title: \"Recently watched\"; count: 12; width: 400 }", "rowTitle", 15},
        {"CategoryPanelRow { title: \"Recently watched\"; count: 12; selected: true; width: 400 }", "rowTitle", 15},
        {"PosterCard { title: \"Recently watched\"; width: 300 }", "caption", 12},
        {"PosterCard { title: \"Recently watched\"; width: 300 }", "posterTitle", 12},
        {"PosterCard { title: \"Film\"; rating: 7.25; width: 300 }", "ratingText", 11},
        {"SegmentedChoice { label: \"Recently watched\"; current: true; width: 300 }", "segmentLabel", 13},
        {"ThemeText { objectName: \"themed\"; text: \"Recently watched\"; weight: 800 }", "themed", 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        ASSERT_TRUE(scene.load(QByteArray("Column { ") + c.element +
                               "\nText { objectName: \"regular\"; font.family: \"Archivo\"; textFormat: Text.PlainText }"
                               " }"));
        QQuickItem *text = scene.item(QString::fromLatin1(c.text));
        QQuickItem *regular = scene.item(QStringLiteral("regular"));
        ASSERT_TRUE(text && regular);
        const QFont font = text->property("font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), c.pixelSize) << "a size in points is a third larger";
        regular->setProperty("text", text->property("text"));
        QFont plain = regular->property("font").value<QFont>();
        // The same size as drawn, whatever the unit it was given in.
        plain.setPixelSize(QFontInfo(font).pixelSize());
        plain.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing());
        regular->setProperty("font", plain);
        scene.settle();
        const qreal weighted = text->property("contentWidth").toReal();
        const qreal plainWidth = regular->property("contentWidth").toReal();
        ASSERT_GT(plainWidth, 0);
        EXPECT_GT(weighted, plainWidth * 1.02) << "weight " << font.weight() << " drawn " << weighted
                                               << " px, regular " << plainWidth << " px";
    }
}

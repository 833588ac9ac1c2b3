#include "catalogue/storage.h"
#include "library/controlled_categories.h"
#include "root/bridges.h"
#include "shell/localization.h"
#include "sources/playlist_registry.h"
#include "support/stores.h"

#include <gtest/gtest.h>

using namespace telvora;

namespace {

Playlist playlist(const QString &id, const QString &name)
{
    return Playlist{id, name, PlaylistSourceType::m3u, std::nullopt, 0, std::nullopt};
}

class Bridges : public telvora::test::StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        PlaylistRegistry::resetCachesForTests();
        catalogueFolderInit();
    }
    void TearDown() override
    {
        clearControlledCategoryCache();
        setCurrentLanguageCode(std::nullopt);
        PlaylistRegistry::resetCachesForTests();
        StoresTest::TearDown();
    }
};

} // namespace

TEST_F(Bridges, StorageStartUpAnswersFromTheRegistryAndTheLibrary)
{
    RegistryCatalogueStartup startup;
    PlaylistRegistry::savePlaylists({playlist(QStringLiteral("1"), QStringLiteral("A")),
                                     playlist(QStringLiteral("2"), QStringLiteral("B"))});
    PlaylistRegistry::setOnlyActive(QStringLiteral("2"));
    EXPECT_EQ(startup.knownCatalogueKeys(), QStringList({"1", "2"}));
    EXPECT_EQ(startup.activeCatalogueKey(), QStringLiteral("2"));
    PlaylistRegistry::saveActiveIds({QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_EQ(startup.knownCatalogueKeys(), QStringList({"1", "2", "mix"}));
    EXPECT_EQ(startup.activeCatalogueKey(), QStringLiteral("mix"));
    // No playlist stored: the keys are known, and there are none.
    PlaylistRegistry::savePlaylists({});
    EXPECT_EQ(startup.knownCatalogueKeys(), QStringList());

    // The cached controlled set goes: the next read takes the stored one.
    saveControlledCategories(CatalogueKind::live, QStringLiteral("1"), OrderedTextSet::fromList({QStringLiteral("A")}));
    prefs.remove(controlledCategoriesKey(CatalogueKind::live, QStringLiteral("1")));
    ASSERT_FALSE(controlledCategoriesOf(CatalogueKind::live, QStringLiteral("1"))->isEmpty());
    startup.clearControlledCategories();
    EXPECT_TRUE(controlledCategoriesOf(CatalogueKind::live, QStringLiteral("1"))->isEmpty());
}

TEST_F(Bridges, SourceTextsFollowTheInterfaceLanguage)
{
    ShellSourceLanguage language;
    const std::pair<const char *, const char *> cases[] = {{"en", "Unnamed"}, {"fr", "Sans nom"}};
    for (const auto &[code, name] : cases) {
        setCurrentLanguageCode(QString::fromLatin1(code));
        EXPECT_EQ(defaultItemName(&language), QString::fromUtf8(name)) << code;
    }
}

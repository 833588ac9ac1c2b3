#include "root/bridges.h"
#include "shell/localization.h"
#include "support/stores.h"

#include <gtest/gtest.h>

using namespace telvora;

namespace {

class Bridges : public telvora::test::StoresTest {
protected:
    void TearDown() override
    {
        setCurrentLanguageCode(std::nullopt);
        StoresTest::TearDown();
    }
};

} // namespace

TEST_F(Bridges, SourceTextsFollowTheInterfaceLanguage)
{
    ShellSourceLanguage language;
    const std::pair<const char *, const char *> cases[] = {{"en", "Unnamed"}, {"fr", "Sans nom"}};
    for (const auto &[code, name] : cases) {
        setCurrentLanguageCode(QString::fromLatin1(code));
        EXPECT_EQ(defaultItemName(&language), QString::fromUtf8(name)) << code;
    }
}

// The Windows program's plain C++ helpers, natively (the same files build with mingw-w64).

#include "windows/dpi_scale.h"
#include "windows/native_plugins.h"
#include "windows/text_convert.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace telvora::host;

TEST(WindowsHostScaling, LogicalPlacementTimesDpiOver96Truncated)
{
    struct Case {
        unsigned dpi;
        WindowPlacement expected;
    };
    // Only the position shows the truncation: 10 * 168 / 96 is 17.5 and gives 17, where rounding
    // would give 18. The sizes divide evenly, as in 1280 * 168 / 96 = 2240.
    const Case cases[] = {
        {96, {10, 10, 1280, 720}},
        {120, {12, 12, 1600, 900}},   // 12.5 truncated
        {144, {15, 15, 1920, 1080}},
        {168, {17, 17, 2240, 1260}},  // 17.5 truncated
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScaleForDpi({10, 10, 1280, 720}, c.dpi), c.expected) << c.dpi << " DPI";
}

TEST(WindowsHostText, WideToUtf8GivesTheTextOrNothing)
{
    const std::u16string longText(kMaxArgumentUnits + 3, u'x');
    const std::u16string atLimit(kMaxArgumentUnits, u'y');
    // One unit short of the limit, so the two units of the pair make the text one unit too long.
    // The cut then leaves a high surrogate without its partner, and the result is empty, not the
    // text before it.
    std::u16string pairCut(kMaxArgumentUnits - 1, u'z');
    pairCut += u"\U0001F4FA"; // the high half is the last unit kept
    struct Case {
        const char *name;
        std::u16string text;
        std::string utf8;
    };
    // One unpaired surrogate empties the whole result: the valid 'a' beside it is not returned
    // either. A caller therefore cannot tell invalid text from empty text by the result.
    const std::vector<Case> cases = {
        {"ascii", u"--x", "--x"},
        {"two-byte", u"cha\u00eene", "cha\xc3\xae" "ne"},
        {"three-byte", u"\u20ac", "\xe2\x82\xac"},
        {"surrogate pair", u"tv \U0001F4FA", "tv \xf0\x9f\x93\xba"},
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD83D), u'b'}, ""},
        {"lone low surrogate", std::u16string{char16_t(0xDCFA), u'a'}, ""},
        {"high surrogate last", std::u16string{u'a', char16_t(0xD83D)}, ""},
        {"empty", u"", ""},
        {"stops at the first zero", std::u16string{u'a', u'b', 0, u'c'}, "ab"},
        {"32,767 units kept", atLimit, std::string(kMaxArgumentUnits, 'y')},
        {"longer text cut at 32,767 units", longText, std::string(kMaxArgumentUnits, 'x')},
        {"cut through a pair", pairCut, ""},
    };
    // c_str() hands over a bare pointer without a length, so the zero inside "ab\0c" is the end of
    // the text as far as the function can see.
    for (const Case &c : cases)
        EXPECT_EQ(WideToUtf8(c.text.c_str()), c.utf8) << c.name;
    EXPECT_EQ(WideToUtf8(nullptr), "");
}

TEST(WindowsHostText, EntryArgumentsSkipTheProgramPathAndKeepTheOrder)
{
    // A low surrogate without a high one before it, closed by a zero like any C string. The cases
    // keep only pointers, so this array has to outlive them.
    const char16_t invalid[] = {u'a', char16_t(0xDC00), 0};
    struct Case {
        const char *name;
        std::vector<const char16_t *> arguments;
        std::vector<std::string> expected;
    };
    // With no arguments the count is 0 and data() may be null, so the pointer must not be read. An
    // argument that cannot be converted still takes up its place, so those after it keep their
    // positions.
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"program only", {u"C:\\Telvora\\telvora_mobile.exe"}, {}},
        {"two", {u"telvora_mobile.exe", u"--x", u"two words"}, {"--x", "two words"}},
        {"an invalid one stays in its place, empty", {u"telvora_mobile.exe", u"a", invalid, u"\u00e9"}, {"a", "", "\xc3\xa9"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EntryArgumentsFrom(static_cast<int>(c.arguments.size()), c.arguments.data()), c.expected) << c.name;
}

namespace {

// Stands in for the engine: it hands out a new registrar for each request and records names and
// plug-ins in call order. RegistrarForPlugin must be called before RegisterPlugin, which compares
// against the newest registrar.
class RecordingEngine : public PluginRegistrarSource {
public:
    void *RegistrarForPlugin(const char *name) override
    {
        asked.emplace_back(name);
        // Each int lives in its own allocation, so its address stays the same when the vector
        // grows, and no two registrars share one.
        registrars.push_back(std::make_unique<int>(0));
        return registrars.back().get();
    }
    void RegisterPlugin(NativePlugin plugin, void *registrar) override
    {
        // Each plug-in gets the registrar asked for its own name, just before.
        EXPECT_EQ(registrar, registrars.back().get());
        registered.push_back(plugin);
    }
    std::vector<std::string> asked;
    std::vector<std::unique_ptr<int>> registrars;
    std::vector<NativePlugin> registered;
};

} // namespace

TEST(WindowsHostPlugins, RegisteredInOrderEachWithItsOwnRegistrar)
{
    RecordingEngine engine;
    RegisterNativePlugins(engine);
    const std::vector<NativePlugin> order = {NativePlugin::cloudCore,   NativePlugin::secureStorage,
                                             NativePlugin::mediaVideo,  NativePlugin::videoOutput,
                                             NativePlugin::screenBrightness, NativePlugin::urlLauncher};
    // The list comparison covers order, count and repeats at once.
    EXPECT_EQ(engine.registered, order);
    ASSERT_EQ(engine.asked.size(), 6u);
    // Six distinct registration names.
    for (size_t i = 0; i < engine.asked.size(); ++i)
        for (size_t j = i + 1; j < engine.asked.size(); ++j)
            EXPECT_NE(engine.asked[i], engine.asked[j]);
}

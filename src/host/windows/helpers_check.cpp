// The Windows helpers against the system's own calls: run under wine by scripts/test (or on
// Windows). Prints each failure; exits 1 when any.

#include "dpi_scale.h"
#include "entry_arguments.h"
#include "text_convert.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace telvora::host;

namespace {

int g_failures = 0;

void expect(bool ok, const char *what, const std::string &detail = {})
{
    if (!ok) {
        ++g_failures;
        std::printf("FAIL %s %s\n", what, detail.c_str());
    }
}

std::string systemUtf8(const std::wstring &text)
{
    const int units = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), units, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string out(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), units, out.data(), length, nullptr, nullptr) <= 0)
        return {};
    return out;
}

void conversions()
{
    struct Case {
        const char *name;
        std::wstring text;
        std::string utf8;
    };
    const std::wstring longText(kMaxArgumentUnits + 5, L'a');
    const std::vector<Case> cases = {
        {"ascii", L"--x", "--x"},
        {"accents", L"cha\u00eene", "cha\xc3\xae" "ne"},
        {"pair", std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDCFA)}, "a\xf0\x9f\x93\xba"},
        {"lone high", std::wstring{L'a', wchar_t(0xD83D), L'b'}, ""},
        {"lone low", std::wstring{wchar_t(0xDCFA)}, ""},
        {"high at end", std::wstring{L'a', wchar_t(0xD83D)}, ""},
        {"empty", L"", ""},
        {"cut", longText, std::string(kMaxArgumentUnits, 'a')},
    };
    for (const Case &c : cases) {
        expect(WideToUtf8(c.text.c_str()) == c.utf8, "WideToUtf8", c.name);
        // The system's strict conversion of the same bounded units agrees with ours.
        const std::wstring bounded = c.text.substr(0, kMaxArgumentUnits);
        expect(systemUtf8(bounded) == c.utf8, "WideCharToMultiByte", c.name);
    }
    expect(WideToUtf8(nullptr).empty(), "WideToUtf8", "no text");
}

void arguments()
{
    struct Case {
        const char *name;
        const wchar_t *commandLine;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"program only", L"C:\\Telvora\\telvora_mobile.exe", {}},
        {"quoted path and text", L"\"C:\\Program Files\\Telvora\\telvora_mobile.exe\" --x \"two words\"", {"--x", "two words"}},
        {"escaped quote", L"telvora_mobile.exe a\\\"b", {"a\"b"}},
        {"non-ASCII", L"telvora_mobile.exe \u00e9t\u00e9", {"\xc3\xa9t\xc3\xa9"}},
    };
    for (const Case &c : cases) {
        const std::vector<std::string> got = SplitEntryArguments(c.commandLine);
        std::string detail = c.name;
        for (const std::string &a : got)
            detail += " [" + a + "]";
        expect(got == c.expected, "SplitEntryArguments", detail);
    }
}

void scaling()
{
    struct Case {
        unsigned dpi;
        WindowPlacement expected;
    };
    for (const Case &c : {Case{96, {10, 10, 1280, 720}}, Case{120, {12, 12, 1600, 900}}, Case{144, {15, 15, 1920, 1080}}})
        expect(ScaleForDpi({10, 10, 1280, 720}, c.dpi) == c.expected, "ScaleForDpi", std::to_string(c.dpi));
}

} // namespace

int main()
{
    conversions();
    arguments();
    scaling();
    std::printf("%s\n", g_failures == 0 ? "windows helpers: all checks passed" : "windows helpers: failures");
    return g_failures == 0 ? 0 : 1;
}

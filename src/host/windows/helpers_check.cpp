// The Windows helpers against the system's own calls, and the program's resources as Windows
// reads them: run under wine by scripts/test (or on Windows) with the path of telvora_mobile.exe.
// Prints each failure; exits 1 when any.

#include "dpi_scale.h"
#include "entry_arguments.h"
#include "text_convert.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace telvora::host;

namespace {

// Shared by all checks; wmain turns it into the exit code.
int g_failures = 0;

// Counts and prints a failure but does not stop, so one run reports every failing check.
void expect(bool ok, const char *what, const std::string &detail = {})
{
    if (!ok) {
        ++g_failures;
        std::printf("FAIL %s %s\n", what, detail.c_str());
    }
}

// The reference result for WideToUtf8. Invalid UTF-16 makes the strict system call fail and gives
// an empty string, and so does empty text.
std::string systemUtf8(const std::wstring &text)
{
    const int units = static_cast<int>(text.size());
    // With no output buffer the call only measures, so the string can be sized before the second
    // call fills it.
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
    // Five units over the limit, so the "cut" case passes only if exactly kMaxArgumentUnits
    // characters are kept.
    const std::wstring longText(kMaxArgumentUnits + 5, L'a');
    // The pair D83D DCFA is one code point, U+1F4FA, and takes four UTF-8 bytes. A lone surrogate
    // empties the whole result, the valid letters beside it included.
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
    // The program path is dropped in each case. Quotes group words and vanish, while a backslash
    // before a quote keeps the quote as text.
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
    // 120 DPI is the case that shows truncation: 10 times 1.25 is 12.5 and 12 is expected. At 144
    // the factor is 1.5, so 1280 becomes 1920.
    for (const Case &c : {Case{96, {10, 10, 1280, 720}}, Case{120, {12, 12, 1600, 900}}, Case{144, {15, 15, 1920, 1080}}})
        expect(ScaleForDpi({10, 10, 1280, 720}, c.dpi) == c.expected, "ScaleForDpi", std::to_string(c.dpi));
}

// The block in the query names language 0409 and code page 04e4, which is 1252 in decimal, the
// same pair the Translation check expects. A missing field gives an empty string and so fails its
// comparison.
std::wstring versionString(const std::vector<char> &block, const wchar_t *name)
{
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0)
        return {};
    // The value points into the version block and ends at its null; the copy no longer depends on
    // the block.
    return std::wstring(static_cast<const wchar_t *>(value));
}

void resources(const wchar_t *program)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program, &ignored);
    expect(size > 0, "version block", "missing");
    // Without a version block the field checks are skipped, so its absence counts as one failure,
    // not one for each field.
    if (size > 0) {
        std::vector<char> block(size);
        expect(GetFileVersionInfoW(program, 0, size, block.data()) != 0, "version block", "unreadable");
        const std::pair<const wchar_t *, const wchar_t *> fields[] = {
            {L"ProductName", L"Telvora"},
            {L"FileDescription", L"Telvora"},
            {L"InternalName", L"telvora_mobile"},
            {L"OriginalFilename", L"telvora_mobile.exe"},
            {L"FileVersion", L"2.0.3+19"},
            {L"ProductVersion", L"2.0.3+19"},
        };
        for (const auto &[name, expected] : fields)
            expect(versionString(block, name) == expected, "version field", WideToUtf8(name));
        struct Translation {
            WORD language;
            WORD codePage;
        } *translation = nullptr;
        UINT length = 0;
        const bool found = VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation), &length);
        // The order matters: the pointer is read only after the query succeeded and returned at
        // least one whole entry.
        expect(found && length >= sizeof(Translation) && translation->language == 0x409 && translation->codePage == 1252,
               "version block", "US English, code page 1252");
    }

    // Loaded as data only: the resources can be read without running any of the program's code.
    HMODULE module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    expect(module != nullptr, "resources", "program not loadable");
    if (!module)
        return;
    expect(FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON) != nullptr, "icon", "group 101");
    // Stays empty when the program has no manifest, so each of the parts searched for below is
    // then reported as a failure.
    std::string manifest;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const char *bytes = static_cast<const char *>(LockResource(LoadResource(module, found)));
        // Resource bytes carry no terminating null, so the length has to come from SizeofResource.
        // The copy is made while the module is still loaded.
        manifest.assign(bytes, SizeofResource(module, found));
    }
    for (const char *part : {"level=\"asInvoker\"", ">PerMonitorV2<", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        expect(manifest.find(part) != std::string::npos, "manifest", part);
    FreeLibrary(module);
}

} // namespace

// A missing program path counts as a failure, so a run that skipped the resource checks cannot
// exit with 0.
int wmain(int argc, wchar_t *argv[])
{
    conversions();
    arguments();
    scaling();
    if (argc > 1)
        resources(argv[1]);
    else
        expect(false, "resources", "no program path given");
    std::printf("%s\n", g_failures == 0 ? "windows helpers: all checks passed" : "windows helpers: failures");
    return g_failures == 0 ? 0 : 1;
}

// The main window against a stand-in engine, as Windows runs it: run under wine (with a
// display) by scripts/check-windows. Prints each failure; exits 1 when any.

#include "engine.h"
#include "host_window.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace telvora::host;

namespace {

// Failures are counted, and main turns a count above zero into exit code 1.
int g_failures = 0;

// A failed check is printed but does not stop the run, so one run can report several failures.
void expect(bool ok, const char *what)
{
    if (!ok) {
        ++g_failures;
        std::printf("FAIL %s\n", what);
    }
}

// Lies in the range Windows leaves to applications, so only the stub engine gives it a meaning and
// a result of 42 can come from nowhere else.
constexpr UINT kEngineMessage = WM_APP + 1;

// What the stubs saw. Each test declares it before the library and the window, so it outlives the
// controller and can still be read after the controller is gone.
struct Record {
    std::vector<NativePlugin> plugins;
    std::vector<UINT> offered;
    int fontReloads = 0;
    int redraws = 0;
    bool controllerDeleted = false;
    // Kept instead of run, so the test decides when the first frame happens and can look at the
    // hidden window before it.
    std::function<void()> nextFrame;
};

class StubEngine : public Engine {
public:
    explicit StubEngine(Record &record) : m_record(record) {}
    // Any non-null pointer will do as a registrar here, because RegisterPlugin ignores it.
    void *RegistrarForPlugin(const char *) override { return this; }
    void RegisterPlugin(NativePlugin plugin, void *) override { m_record.plugins.push_back(plugin); }
    std::optional<LRESULT> HandleTopLevelWindowMessage(HWND, UINT message, WPARAM, LPARAM) override
    {
        // Noted before answering, so the list holds every message the window offered. Those
        // answered with nullopt continue to the host's own handling.
        m_record.offered.push_back(message);
        if (message == kEngineMessage)
            return 42;
        return std::nullopt;
    }
    void ReloadSystemFonts() override { ++m_record.fontReloads; }
    void OnNextFrame(std::function<void()> callback) override { m_record.nextFrame = std::move(callback); }

private:
    Record &m_record;
};

class StubView : public EngineView {
public:
    explicit StubView(Record &record) : m_record(record)
    {
        // Starts 10 by 10 under a message-only parent, so it can fill the client area only if
        // AdoptChildView has moved and resized it.
        m_window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    }
    HWND NativeWindow() override { return m_window; }
    void ForceRedraw() override { ++m_record.redraws; }

private:
    Record &m_record;
    HWND m_window;
};

class StubController : public ViewController {
public:
    StubController(Record &record, bool withView) : m_record(record), m_engine(record)
    {
        // Without a view, view() returns null while engine() still works, which isolates that one
        // failure in OnWindowCreated.
        if (withView)
            m_view = std::make_unique<StubView>(record);
    }
    // The flag lives in the record, since this object is gone when the test reads it.
    ~StubController() override { m_record.controllerDeleted = true; }
    Engine *engine() override { return &m_engine; }
    EngineView *view() override { return m_view.get(); }

private:
    Record &m_record;
    StubEngine m_engine;
    std::unique_ptr<StubView> m_view;
};

class StubLibrary : public EngineLibrary {
public:
    StubLibrary(Record &record, unsigned dpi, bool withView) : m_record(record), m_dpi(dpi), m_withView(withView) {}
    std::unique_ptr<ViewController> CreateViewController(int width, int height, const EngineProject &) override
    {
        clientWidth = width;
        clientHeight = height;
        return std::make_unique<StubController>(m_record, m_withView);
    }
    // Ignores the monitor, so the expected sizes do not depend on the display the check runs on.
    unsigned MonitorDpi(HMONITOR) override { return m_dpi; }
    void ResyncOutputStreams() override {}
    int clientWidth = 0;
    int clientHeight = 0;

private:
    Record &m_record;
    unsigned m_dpi;
    bool m_withView;
};

// Asks Windows itself, because the window code's own flag is private to its source file.
bool classRegistered()
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), kWindowClassName, &info) != 0;
}

// Follows one window from opening through the first frame, a DPI change and engine messages to its
// destruction. The steps share one window and record, so their order matters.
void openRevealAndClose()
{
    Record record;
    StubLibrary library(record, 120, true);
    {
        // The inner scope ends the window object's life before the last check, since the class
        // goes only with the last object.
        HostWindow window(library, EngineProject::FromFolder(L"data"));
        expect(window.OpenWindow(L"Telvora", {10, 10}, {1280, 720}), "opens");
        HWND handle = window.handle();
        expect(handle != nullptr, "has a window");
        expect(classRegistered(), "class registered while open");
        RECT frame{};
        GetWindowRect(handle, &frame);
        // At 120 DPI the factor is 120 / 96 = 1.25: 10 becomes 12.5, cut to 12, while 1280 by 720
        // becomes 1600 by 900.
        expect(frame.left == 12 && frame.top == 12, "origin scaled to 120 DPI, truncated");
        expect(frame.right - frame.left == 1600 && frame.bottom - frame.top == 900, "size scaled to 120 DPI");
        expect(!IsWindowVisible(handle), "hidden before the first frame");
        const std::vector<NativePlugin> order = {NativePlugin::cloudCore,        NativePlugin::secureStorage,
                                                 NativePlugin::mediaVideo,       NativePlugin::videoOutput,
                                                 NativePlugin::screenBrightness, NativePlugin::urlLauncher};
        expect(record.plugins == order, "plug-ins registered in order");
        expect(record.redraws == 1, "a redraw forced after the callback");
        wchar_t className[64] = {};
        GetClassNameW(handle, className, 64);
        expect(std::wstring(className) == kWindowClassName, "class name");
        expect(GetClassLongPtrW(handle, GCL_STYLE) == (CS_HREDRAW | CS_VREDRAW), "class style");

        expect(static_cast<bool>(record.nextFrame), "next-frame callback registered");
        // Calling an empty std::function would throw, so a missing callback is reported above and
        // skipped here.
        if (record.nextFrame)
            record.nextFrame();
        expect(IsWindowVisible(handle) != 0, "shown on the first frame");

        // Moved to a monitor of another DPI: the rectangle Windows suggests.
        RECT suggested{100, 50, 100 + 1920, 50 + 1080};
        // The handler reads only the rectangle: position 100, 50 and size 1920 by 1080 give the
        // right edge 2020 and the bottom 1130.
        SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        GetWindowRect(handle, &frame);
        expect(frame.left == 100 && frame.top == 50 && frame.right == 2020 && frame.bottom == 1130,
               "moved to the suggested rectangle");
        // The content follows the client area.
        HWND child = GetWindow(handle, GW_CHILD);
        expect(child != nullptr && GetParent(child) == handle, "the engine's view is the child");
        RECT client{};
        RECT content{};
        GetClientRect(handle, &client);
        GetClientRect(child, &content);
        expect(content.right == client.right && content.bottom == client.bottom, "the child fills the client area");

        expect(SendMessageW(handle, kEngineMessage, 0, 0) == 42, "the engine's answer wins");
        // The stub leaves this message unanswered, so the host goes on to reload the fonts.
        SendMessageW(handle, WM_FONTCHANGE, 0, 0);
        expect(record.fontReloads == 1, "fonts reloaded on a font change");

        window.SetEndLoopOnClose(true);
        // WM_DESTROY is handled before DestroyWindow returns, so its effects can be checked at
        // once without a message loop.
        DestroyWindow(handle);
        expect(record.controllerDeleted, "view controller released on destroy");
        MSG message{};
        // Peeking does not wait, so a missing quit message fails the check instead of hanging it.
        const bool quit = PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
        expect(quit && message.wParam == 0, "quit with code 0 after the window is destroyed");
    }
    expect(!classRegistered(), "class unregistered once no window is left");
}

// The controller and engine exist but the view is null, so OnWindowCreated stops before
// registering plug-ins and OpenWindow passes its false on.
void failsWithoutView()
{
    Record record;
    StubLibrary library(record, 96, false);
    HostWindow window(library, EngineProject::FromFolder(L"data"));
    expect(!window.OpenWindow(L"Telvora", {10, 10}, {1280, 720}), "no view: the window does not open");
}

} // namespace

int main()
{
    openRevealAndClose();
    failsWithoutView();
    std::printf("%s\n", g_failures == 0 ? "windows window: all checks passed" : "windows window: failures");
    return g_failures == 0 ? 0 : 1;
}

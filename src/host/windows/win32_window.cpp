/*
 * Creates a top-level window, ties it to its C++ object and keeps one child window fitted to its
 * client area. OpenWindow passes the object to CreateWindowExW, WindowProcedure stores it with the
 * window, and later messages go through the virtual DispatchWindowMessage. TearDown serves
 * reopening, WM_DESTROY and the destructor alike, so it must cope with having nothing left to
 * release. The window class is shared by all objects through two globals.
 */
#include "win32_window.h"

#include "dpi_scale.h"
#include "engine.h"

#include <dwmapi.h>

namespace telvora::host {

namespace {

// Counts Win32Window objects, not open windows: an object whose window is closed still keeps the
// class registered.
int g_liveWindows = 0;
bool g_classRegistered = false;

// The immersive dark-mode attribute; older headers lack its name.
constexpr DWORD kDwmImmersiveDarkMode = 20;

void EnableNonClientScaling(HWND window)
{
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableScaling = BOOL(WINAPI *)(HWND);
    auto enable = reinterpret_cast<EnableScaling>(reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    // Gives back only the reference LoadLibraryW added.
    FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window(EngineLibrary &engine) : m_engine(engine)
{
    ++g_liveWindows;
}

Win32Window::~Win32Window()
{
    // Lowered before TearDown, which unregisters the class only when the count is zero.
    --g_liveWindows;
    TearDown();
}

void Win32Window::RegisterWindowClass()
{
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the standard arrow
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassW(&windowClass);
    g_classRegistered = true;
}

bool Win32Window::OpenWindow(const wchar_t *title, LogicalPoint origin, LogicalSize size)
{
    // Opening again first drops the previous window and its content.
    TearDown();
    if (!g_classRegistered)
        RegisterWindowClass();

    const POINT target{origin.x, origin.y};
    // The unscaled origin picks the monitor; that monitor's DPI then scales both position and
    // size.
    const unsigned dpi = m_engine.MonitorDpi(MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST));
    const WindowPlacement placement = ScaleForDpi({origin.x, origin.y, size.width, size.height}, dpi);

    HWND window = CreateWindowExW(0, kWindowClassName, title, WS_OVERLAPPEDWINDOW, placement.x, placement.y,
                                  placement.width, placement.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    // The theme is applied while the window is still hidden, as the style has no WS_VISIBLE.
    ApplySystemTheme(window);
    return OnWindowCreated();
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        EnableNonClientScaling(window);
        // Set while CreateWindowExW is still running, so handlers of the following creation
        // messages already have m_window.
        static_cast<Win32Window *>(create->lpCreateParams)->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages sent before WM_NCCREATE find no stored object and get the default handling.
    if (auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->DispatchWindowMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::DispatchWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first so that TearDown destroys no window a second time.
        m_window = nullptr;
        TearDown();
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        // No child exists until AdoptChildView, so sizes reported during creation are ignored.
        if (m_child) {
            const RECT rect = ClientRect();
            MoveWindow(m_child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_child)
            SetFocus(m_child);
        return 0;
    case WM_DPICHANGED: {
        // Windows passes the rectangle already scaled for the new DPI. Resizing to it leads to
        // WM_SIZE, which refits the child.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplySystemTheme(window);
        return 0;
    default:
        return DefWindowProcW(m_window, message, wparam, lparam);
    }
}

bool Win32Window::OnWindowCreated()
{
    return true;
}

void Win32Window::OnWindowDestroyed() {}

void Win32Window::TearDown()
{
    // Content is released while the window still exists. DestroyWindow then sends WM_DESTROY,
    // which enters TearDown again, so OnWindowDestroyed must tolerate repeated calls.
    OnWindowDestroyed();
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (g_liveWindows == 0) {
        UnregisterClassW(kWindowClassName, nullptr);
        g_classRegistered = false;
    }
}

RECT Win32Window::ClientRect() const
{
    // Stays all zero when there is no window to measure.
    RECT rect{};
    GetClientRect(m_window, &rect);
    return rect;
}

void Win32Window::AdoptChildView(HWND child)
{
    m_child = child;
    const RECT rect = ClientRect();
    SetParent(child, m_window);
    MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    SetFocus(child);
}

bool Win32Window::Reveal()
{
    // ShowWindow reports whether the window was visible before, so the first reveal of a hidden
    // window returns false.
    return ShowWindow(m_window, SW_SHOWNORMAL);
}

void ApplySystemTheme(HWND window)
{
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS read = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (read != ERROR_SUCCESS)
        return;
    // The setting says whether apps use the light theme, so 0 means dark.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kDwmImmersiveDarkMode, &dark, sizeof(dark));
}

} // namespace telvora::host

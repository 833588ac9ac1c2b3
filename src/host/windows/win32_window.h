#pragma once
// The top-level window: class registration, DPI-scaled creation, the child content and the
// handful of messages the host handles itself.

#include <windows.h>

namespace telvora::host {

class EngineLibrary;

inline constexpr const wchar_t *kWindowClassName = L"HOST_RUNNER_WIN32_WINDOW";
inline constexpr int kIconResource = 101;

struct LogicalPoint {
    int x = 0;
    int y = 0;
};
struct LogicalSize {
    int width = 0;
    int height = 0;
};

class Win32Window {
public:
    explicit Win32Window(EngineLibrary &engine);
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Created hidden; shown by Reveal once the content has a frame.
    bool OpenWindow(const wchar_t *title, LogicalPoint origin, LogicalSize size);
    void TearDown();
    RECT ClientRect() const;
    void AdoptChildView(HWND child);
    void SetEndLoopOnClose(bool quit) { m_quitOnClose = quit; }
    bool Reveal();
    HWND handle() const { return m_window; }

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

protected:
    virtual LRESULT DispatchWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnWindowCreated();
    virtual void OnWindowDestroyed();

    EngineLibrary &engineLibrary() { return m_engine; }

private:
    static void RegisterWindowClass();

    EngineLibrary &m_engine;
    bool m_quitOnClose = false;
    HWND m_window = nullptr;
    HWND m_child = nullptr;
};

// Dark title bar when the user's apps use the dark theme; the system default when unreadable.
void ApplySystemTheme(HWND window);

} // namespace telvora::host

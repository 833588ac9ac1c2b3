/*
 * Holds the engine's view controller from the window's creation to its destruction, and lets the
 * engine answer window messages before the base class. Until OnWindowCreated has stored a
 * controller, messages go straight to the base class.
 */
#include "host_window.h"

namespace telvora::host {

HostWindow::HostWindow(EngineLibrary &engine, EngineProject project) : Win32Window(engine), m_project(std::move(project)) {}

HostWindow::~HostWindow()
{
    // The base destructor's TearDown can no longer reach this class's OnWindowDestroyed, so the
    // controller is released here.
    m_controller.reset();
}

LRESULT HostWindow::DispatchWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (m_controller && m_controller->engine()) {
        if (auto result = m_controller->engine()->HandleTopLevelWindowMessage(window, message, wparam, lparam))
            return *result;
    }
    if (message == WM_FONTCHANGE && m_controller && m_controller->engine())
        m_controller->engine()->ReloadSystemFonts();
    return Win32Window::DispatchWindowMessage(window, message, wparam, lparam);
}

bool HostWindow::OnWindowCreated()
{
    Win32Window::OnWindowCreated();
    const RECT frame = ClientRect();
    m_controller = engineLibrary().CreateViewController(frame.right - frame.left, frame.bottom - frame.top, m_project);
    if (!m_controller || !m_controller->engine() || !m_controller->view())
        return false;
    // Plug-ins are registered before the callback can reveal the still hidden window.
    RegisterNativePlugins(*m_controller->engine());
    AdoptChildView(m_controller->view()->NativeWindow());
    m_controller->engine()->OnNextFrame([this] { Reveal(); });
    // The first frame may be done before the callback was registered.
    m_controller->view()->ForceRedraw();
    return true;
}

void HostWindow::OnWindowDestroyed()
{
    // Moved out first, so messages arriving while the controller is destroyed find m_controller
    // null.
    auto controller = std::move(m_controller);
    m_controller = nullptr;
    controller.reset();
}

} // namespace telvora::host

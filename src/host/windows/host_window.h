#pragma once
// The main window: the engine's view as its content, messages offered to the engine first.

#include "engine.h"
#include "win32_window.h"

#include <memory>

namespace telvora::host {

class HostWindow : public Win32Window {
public:
    HostWindow(EngineLibrary &engine, EngineProject project);
    ~HostWindow() override;

protected:
    LRESULT DispatchWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    EngineProject m_project;
    std::unique_ptr<ViewController> m_controller;
};

} // namespace telvora::host

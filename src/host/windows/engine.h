#pragma once
// What the host needs of the engine. The Windows build implements it over the engine's
// libraries; here it is an interface, so the host's own code builds and is checked without them.

#include "native_plugins.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace telvora::host {

// The engine project: made from a folder; the entry arguments are the host's to set.
struct EngineProject {
    std::wstring assetFolder;
    std::wstring icuDataPath;
    std::wstring applicationLibraryPath;
    std::vector<std::string> entryArguments;

    static EngineProject FromFolder(const std::wstring &folder);
};

class Engine : public PluginRegistrarSource {
public:
    // Offers a top-level window message; a result means the engine handled it.
    virtual std::optional<LRESULT> HandleTopLevelWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
    virtual void ReloadSystemFonts() = 0;
    virtual void OnNextFrame(std::function<void()> callback) = 0;
};

class EngineView {
public:
    virtual ~EngineView() = default;
    virtual HWND NativeWindow() = 0;
    virtual void ForceRedraw() = 0;
};

// Starts the engine and the application library; engine or view is missing when that failed.
class ViewController {
public:
    virtual ~ViewController() = default;
    virtual Engine *engine() = 0;
    virtual EngineView *view() = 0;
};

class EngineLibrary {
public:
    virtual ~EngineLibrary() = default;
    virtual std::unique_ptr<ViewController> CreateViewController(int width, int height, const EngineProject &project) = 0;
    virtual unsigned MonitorDpi(HMONITOR monitor) = 0;
    // After the standard streams were reopened on a new console.
    virtual void ResyncOutputStreams() = 0;
};

// The engine of this program (the library's hand-over).
EngineLibrary &ProgramEngine();

} // namespace telvora::host

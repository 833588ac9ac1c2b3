// The Windows program: COM, the engine project with the entry arguments, the main window and
// the message loop.

#include "console.h"
#include "engine.h"
#include "entry_arguments.h"
#include "host_window.h"

#include <windows.h>

#include <objbase.h>

using namespace telvora::host;

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    EngineLibrary &engine = ProgramEngine();
    // A console only when started from a debugger, not for a normal start from the shell.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        OpenDebugConsole(engine);

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = EngineProject::FromFolder(L"data");
    project.entryArguments = CollectEntryArguments();

    int result = 0;
    {
        HostWindow window(engine, std::move(project));
        if (!window.OpenWindow(L"Telvora", {10, 10}, {1280, 720})) {
            result = 1;
        } else {
            window.SetEndLoopOnClose(true);
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            CoUninitialize();
        }
    }
    return result;
}

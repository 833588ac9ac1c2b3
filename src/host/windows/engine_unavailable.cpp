// The engine of a build without the engine's libraries: no view controller, so the program
// ends with code 1 before its message loop. The full Windows build links its own instead.

#include "engine.h"

namespace telvora::host {

namespace {

class UnavailableEngine : public EngineLibrary {
public:
    std::unique_ptr<ViewController> CreateViewController(int, int, const EngineProject &) override { return nullptr; }
    unsigned MonitorDpi(HMONITOR) override { return 96; }
    void ResyncOutputStreams() override {}
};

} // namespace

EngineLibrary &ProgramEngine()
{
    static UnavailableEngine engine;
    return engine;
}

} // namespace telvora::host

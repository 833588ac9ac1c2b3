#pragma once

namespace telvora::host {

class EngineLibrary;

// A console of its own for a program started under a debugger, with the standard streams on it.
void OpenDebugConsole(EngineLibrary &engine);

} // namespace telvora::host

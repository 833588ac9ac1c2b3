/*
 * Gives the process a console and reopens stdout and stderr on it, then resynchronises the C++
 * streams and the engine, which must come after the reopening.
 */
#include "console.h"

#include "engine.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace telvora::host {

void OpenDebugConsole(EngineLibrary &engine)
{
    // Fails when the process already has a console.
    if (!AllocConsole())
        return;
    FILE *stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    engine.ResyncOutputStreams();
}

} // namespace telvora::host

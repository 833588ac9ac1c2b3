/*
 * Derives the ICU data and application library paths from one folder, without checking that they
 * exist.
 */
#include "engine.h"

namespace telvora::host {

EngineProject EngineProject::FromFolder(const std::wstring &folder)
{
    EngineProject project;
    project.assetFolder = folder;
    project.icuDataPath = folder + L"\\icudtl.dat";
    project.applicationLibraryPath = folder + L"\\app.so";
    return project;
}

} // namespace telvora::host

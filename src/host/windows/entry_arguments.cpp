/*
 * Lets Windows split the wide command line and EntryArgumentsFrom convert the parts.
 */
#include "entry_arguments.h"

#include "text_convert.h"

#include <windows.h>

#include <shellapi.h>

namespace telvora::host {

std::vector<std::string> SplitEntryArguments(const wchar_t *commandLine)
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments)
        return {};
    std::vector<std::string> out = EntryArgumentsFrom(count, arguments);
    // The array and its strings are one system allocation, freed once the converted copies exist.
    LocalFree(arguments);
    return out;
}

std::vector<std::string> CollectEntryArguments()
{
    return SplitEntryArguments(GetCommandLineW());
}

} // namespace telvora::host

#pragma once
// The process's command line as the entry's arguments, split the Windows way.

#include <string>
#include <vector>

namespace telvora::host {

// The arguments of `commandLine` after the program path; none when it cannot be split.
std::vector<std::string> SplitEntryArguments(const wchar_t *commandLine);

// Of this process.
std::vector<std::string> CollectEntryArguments();

} // namespace telvora::host

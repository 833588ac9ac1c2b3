#pragma once
// For the sanitized runs (scripts/sanitize): LeakSanitizer looks for leaks once the process has
// closed its X connection, and Mesa unloads its driver as the connection closes. The blocks the
// driver's globals still hold then read as leaks, their frames without names. A program that
// drew through the driver keeps it loaded to its end, so that they are seen held.

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace telvora::test {

inline void keepGlDriversLoaded()
{
#if defined(__SANITIZE_ADDRESS__)
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *found) {
            const char *name = info->dlpi_name;
            const size_t length = name ? std::strlen(name) : 0;
            if (length > 7 && std::strcmp(name + length - 7, "_dri.so") == 0)
                static_cast<std::vector<std::string> *>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    // Taken once more, never to be let go: the close's unload then leaves it in place.
    for (const std::string &driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

} // namespace telvora::test

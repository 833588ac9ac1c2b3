#pragma once
// The toolkit's warnings of a scene that began an item while the same component was still
// making another: the second item is never made, and the engine's count of items being made
// goes wrong (negative when the engine goes). The tests' main fails the test that prints one;
// the journeys and the session benchmark look for them in what the application printed.

#include <QString>

namespace telvora::test {

inline bool isNestedCreationWarning(const QString &text)
{
    return text.contains(QLatin1String("Cannot create new component instance before completing the previous")) ||
           text.contains(QLatin1String("in the process of being created at engine destruction"));
}

} // namespace telvora::test

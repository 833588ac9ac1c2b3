#pragma once
// UTF-16 arguments as the UTF-8 texts the application entry takes. Plain C++: the same code
// runs in the Windows program and in the Linux tests.

#include <cstddef>
#include <string>
#include <vector>

namespace telvora::host {

// A UTF-16 code unit: wchar_t on Windows, char16_t elsewhere.
#ifdef _WIN32
using WideUnit = wchar_t;
#else
using WideUnit = char16_t;
#endif

// The longest argument converted; longer ones are cut there.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// Units of `text` up to its terminating zero, at most kMaxArgumentUnits.
std::size_t BoundedLength(const WideUnit *text);

// UTF-8 of the first BoundedLength(text) units. No text, an empty one or one with an unpaired
// surrogate gives the empty text: a half-converted argument would be a different argument.
std::string WideToUtf8(const WideUnit *text);

// The strict conversion of exactly `length` units (empty when one is invalid).
std::string Utf16ToUtf8Strict(const WideUnit *text, std::size_t length);

// The arguments after the program path, in order.
std::vector<std::string> EntryArgumentsFrom(int count, const WideUnit *const *arguments);

} // namespace telvora::host

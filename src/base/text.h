#pragma once
// Text rules shared by every subsystem.

#include <QString>

namespace telvora {

// The white space that trimming removes: tab to carriage return, space, U+0085, U+00A0,
// U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, and also U+FEFF.
constexpr bool isTrimmedSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
           || c == 0x3000 || c == 0xFEFF;
}

// Removes that white space at both ends.
QString trimText(const QString &text);

// Unicode lower case, independent of the language.
inline QString lowerText(const QString &text)
{
    return text.toLower();
}

} // namespace telvora

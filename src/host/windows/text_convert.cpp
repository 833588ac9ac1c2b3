/*
 * Turns the program's UTF-16 arguments into UTF-8: each is measured up to a limit, then converted
 * whole or replaced by an empty text.
 */
#include "text_convert.h"

namespace telvora::host {

std::size_t BoundedLength(const WideUnit *text)
{
    std::size_t length = 0;
    // The limit is tested first, so no unit past it is read.
    while (length < kMaxArgumentUnits && text[length] != 0)
        ++length;
    return length;
}

std::string Utf16ToUtf8Strict(const WideUnit *text, std::size_t length)
{
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t code = static_cast<char16_t>(text[i]);
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A cut at the limit can split a pair; the lone high half then empties the whole
            // argument.
            if (i + 1 >= length)
                return {};
            const char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low < 0xDC00 || low > 0xDFFF)
                return {};
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
            // written below as F0 9F 98 80.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return {};
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::string WideToUtf8(const WideUnit *text)
{
    if (!text)
        return {};
    return Utf16ToUtf8Strict(text, BoundedLength(text));
}

std::vector<std::string> EntryArgumentsFrom(int count, const WideUnit *const *arguments)
{
    std::vector<std::string> out;
    // Starts after the program path. An argument that fails to convert still adds an empty entry,
    // so later ones keep their positions.
    for (int i = 1; i < count; ++i)
        out.push_back(WideToUtf8(arguments[i]));
    return out;
}

} // namespace telvora::host

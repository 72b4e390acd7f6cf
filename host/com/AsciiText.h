// Wide texts for the narrow messages of exceptions and the terminal: ASCII kept, anything
// beyond it written as "?".
#pragma once

#include <string>

namespace Host {

inline std::string AsciiText(const std::wstring& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return narrow;
}

} // namespace Host

/*
 * Quotes one cell for delimited text in two passes, a search and then a copy: a"b becomes "a""b",
 * and an empty cell stays empty.
 */
#include "base/CsvText.h"

namespace KVT {

std::wstring QuoteDelimitedCell(std::wstring_view cell, wchar_t separator)
{
    const bool quoted =
        cell.find_first_of(std::wstring{separator, L'"', L'\r', L'\n'}) != std::wstring_view::npos;
    if (!quoted)
        return std::wstring(cell);
    std::wstring text;
    text.reserve(cell.size() + 2);
    text += L'"';
    for (wchar_t c : cell) {
        if (c == L'"')
            text += L'"';
        text += c;
    }
    text += L'"';
    return text;
}

} // namespace KVT

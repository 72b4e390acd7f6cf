/*
 * Builds the displayable form of a text in one pass, escaping control characters as it goes and
 * noting the full length after a cut.
 */
#include "base/ShownText.h"

#include <cwchar>

namespace KVT {

std::wstring ShownText(std::wstring_view text, size_t limit)
{
    std::wstring shown;
    // The limit counts characters of the source, so escapes can make the result longer.
    const size_t kept = text.size() > limit ? limit : text.size();
    for (size_t i = 0; i < kept; ++i) {
        const wchar_t c = text[i];
        if (c == L'\0') {
            shown += L"\\0";
        } else if (c < 0x20 || c == 0x7F) {
            wchar_t code[8];
            swprintf(code, 8, L"\\x%02X", static_cast<unsigned>(c));
            shown += code;
        } else {
            shown += c;
        }
    }
    if (kept < text.size())
        shown += L"... (" + std::to_wstring(text.size()) + L" characters)";
    return shown;
}

} // namespace KVT

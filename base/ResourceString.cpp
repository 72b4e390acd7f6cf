/*
 * Finds a string in a module's string table and replaces branding tokens in it on request.
 * LoadResourceString turns the id into a block and an entry, FindEntry walks the block and returns
 * a view into the resource, and the text is copied into a String before ApplyBranding changes it.
 * The language of the application object is tried first, then the system's own search order.
 */
#include "base/ResourceString.h"

#include "platform/owl/Application.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace KVT {

namespace {

// The entry of a string block, or an empty view when the block or the entry is missing.
// The block's size bounds every step: a damaged block never makes us read past it.
std::wstring_view FindEntry(HMODULE module, UINT block, UINT entry, const LANGID* language)
{
    // The two calls take the type and the name in opposite order.
    HRSRC info = language ? FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(block), *language)
                          : FindResourceW(module, MAKEINTRESOURCEW(block), RT_STRING);
    if (!info)
        return {};
    HGLOBAL loaded = LoadResource(module, info);
    DWORD size = SizeofResource(module, info);
    const auto* data = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
    if (!data)
        return {};
    std::size_t units = size / sizeof(wchar_t);
    std::size_t at = 0;
    // Entries have no index: each is a count followed by that many units, so the ones before the
    // wanted entry are stepped over one by one.
    for (UINT i = 0;; ++i) {
        if (at >= units)
            return {};
        std::uint16_t count;
        std::memcpy(&count, data + at * 2, sizeof(count));
        ++at;
        if (count > units - at)
            return {};
        if (i == entry)
            return std::wstring_view(reinterpret_cast<const wchar_t*>(data + at * 2), count);
        at += count;
    }
}

} // namespace

const std::vector<BrandingToken>& GetBrandingTable()
{
    // Order matters: with the second row first, its shorter token would match inside the first
    // row's token and leave the tail in the text.
    static const std::vector<BrandingToken> table{
        {String(L"DREVIKFORWINDOWS"), String(L"Plotvane")},
        {String(L"DREVIK"), String(L"Plotvane")},
        {String(L"AMPVANE"), String(L"Ampvane")},
        {String(L"OEM"), String(L"Kelvortronics")},
    };
    return table;
}

void ApplyBranding(std::wstring& text, const std::vector<BrandingToken>& table)
{
    for (const BrandingToken& pair : table) {
        std::wstring_view token(pair.token.CStr(), static_cast<std::size_t>(pair.token.Length()));
        std::wstring_view value(pair.value.CStr(), static_cast<std::size_t>(pair.value.Length()));
        if (token.empty())
            continue;
        std::size_t at = 0;
        while ((at = text.find(token, at)) != std::wstring::npos) {
            text.replace(at, token.size(), value);
            // Without this step a value that contains its own token would be replaced forever.
            at += value.size();
        }
    }
}

void ApplyBranding(String& text)
{
    if (text.IsEmpty())
        return;
    std::wstring work = text.ToWString();
    ApplyBranding(work, GetBrandingTable());
    text = String(work);
}

void LoadResourceString(String& out, HINSTANCE module, UINT id, bool applyBranding)
{
    out = String();
    if (id == 0)
        return;
    if (!module)
        module = GetModuleHandleW(nullptr);
    // A block holds 16 strings and blocks count from 1: id 100 is entry 4 of block 7.
    const UINT block = (id >> 4) + 1;
    const UINT entry = id & 15;

    std::wstring_view text;
    // The application object of the process (the host's) names the preferred language.
    if (const OWL::TApplication* app = OWL::OWLGetAppDictionary().GetApplication(0)) {
        LANGID language = app->GetLangId();
        text = FindEntry(module, block, entry, &language);
    }
    // An entry that exists but is empty in the preferred language also falls back to this search.
    if (text.empty())
        text = FindEntry(module, block, entry, nullptr);
    if (text.empty())
        return;

    String loaded(text.data(), static_cast<int>(text.size()));
    if (applyBranding)
        ApplyBranding(loaded);
    out = loaded;
}

String LoadResourceString(HINSTANCE module, UINT id, bool applyBranding)
{
    String text;
    LoadResourceString(text, module, id, applyBranding);
    return text;
}

} // namespace KVT

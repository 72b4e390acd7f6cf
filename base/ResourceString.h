// Strings of a module's or the host executable's string table, in the host application's
// language first, optionally with the product names substituted for the branding tokens.
#pragma once

#include "base/String.h"

#include <string>
#include <vector>

namespace KVT {

// Loads string id of module (null: the host executable). A zero id, a missing block or
// a missing or empty entry gives the empty text.
void LoadResourceString(String& out, HINSTANCE module, UINT id, bool applyBranding);
String LoadResourceString(HINSTANCE module, UINT id, bool applyBranding);

struct BrandingToken
{
    String token;
    String value;
};

// Process-wide (token, value) pairs, longer tokens before the shorter ones they contain.
const std::vector<BrandingToken>& GetBrandingTable();

// Replaces every occurrence of each token (case-sensitive), pair by pair in table order;
// after a replacement the search goes on behind the inserted value, never into it.
void ApplyBranding(std::wstring& text, const std::vector<BrandingToken>& table);
void ApplyBranding(String& text);

} // namespace KVT

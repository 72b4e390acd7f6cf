/*
 * Gives each GUID a small index and converts 32-bit ids, with the type index in the high word and
 * a number in the low word, to and from text. IndexOf and GuidOf are the two directions of the
 * lookup and the only places that take the lock; the text methods build on them. The COM methods
 * at the end check pointers and turn the results into HRESULTs.
 */
#include "host/framework/TypeRegistry.h"

#include <objbase.h>

#include <cwchar>
#include <cwctype>

namespace Host {

unsigned short TypeRegistry::IndexOf(const GUID& type)
{
    std::lock_guard<std::mutex> hold(mLock);
    if (const auto found = mIndices.find(type); found != mIndices.end())
        return found->second;
    // With 0x7FFE GUIDs stored the next one still gets index 0x7FFF; with 0x7FFF stored the
    // registry is full and new GUIDs get 0.
    if (mGuids.size() > static_cast<size_t>(kLastIndex - kFirstIndex))
        return 0;
    const auto index = static_cast<unsigned short>(kFirstIndex + mGuids.size());
    mGuids.push_back(type);
    mIndices.emplace(type, index);
    return index;
}

bool TypeRegistry::GuidOf(unsigned short index, GUID& type) const
{
    std::lock_guard<std::mutex> hold(mLock);
    if (index < kFirstIndex || static_cast<size_t>(index - kFirstIndex) >= mGuids.size())
        return false;
    type = mGuids[index - kFirstIndex];
    return true;
}

// With a GUID registered at index 1, id 0x00010005 becomes "{...}:5". An id whose high word names
// no registered type is written in hex, for example 0x80000001, and IdFromText reads both forms.
std::wstring TypeRegistry::IdText(unsigned long id) const
{
    GUID type;
    wchar_t text[64];
    if (GuidOf(static_cast<unsigned short>(id >> 16), type)) {
        wchar_t guidText[40];
        StringFromGUID2(type, guidText, 40);
        std::swprintf(text, 64, L"%ls:%lu", guidText, id & 0xFFFFUL);
    } else {
        std::swprintf(text, 64, L"0x%08lX", id);
    }
    return text;
}

// Leaves id untouched when it returns false. The GUID form registers a type it has not seen
// before, so reading a text can add to the registry.
bool TypeRegistry::IdFromText(const std::wstring& text, unsigned long& id)
{
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        // "0x" and at most eight hex digits, which is what 32 bits hold.
        if (text.size() > 10)
            return false;
        wchar_t* end = nullptr;
        const unsigned long value = std::wcstoul(text.c_str() + 2, &end, 16);
        if (end != text.c_str() + text.size())
            return false;
        id = value;
        return true;
    }
    const auto colon = text.find(L':');
    // A braced GUID is 38 characters long, so the colon sits at position 38, and one to five
    // digits after it make 40 to 44 in all.
    if (colon != 38 || text.size() < 40 || text.size() > 44)
        return false;
    GUID type;
    if (FAILED(CLSIDFromString(text.substr(0, colon).c_str(), &type)))
        return false;
    wchar_t* end = nullptr;
    const unsigned long n = std::wcstoul(text.c_str() + colon + 1, &end, 10);
    // wcstoul would skip a leading space or accept a sign; the digit test refuses both. The number
    // must fit the low word.
    if (end != text.c_str() + text.size() || n > 0xFFFF || !std::iswdigit(text[colon + 1]))
        return false;
    const unsigned short index = IndexOf(type);
    if (index == 0)
        return false;
    id = (static_cast<unsigned long>(index) << 16) | n;
    return true;
}

HRESULT TypeRegistry::GetTypeIndex(const GUID* type, unsigned short* index)
{
    if (!type || !index)
        return E_POINTER;
    // IndexOf reports a full registry as 0, which is no valid index.
    const unsigned short found = IndexOf(*type);
    if (found == 0)
        return E_OUTOFMEMORY;
    *index = found;
    return S_OK;
}

HRESULT TypeRegistry::GetTypeGuid(unsigned short index, GUID* type)
{
    if (!type)
        return E_POINTER;
    return GuidOf(index, *type) ? S_OK : E_INVALIDARG;
}

HRESULT TypeRegistry::GetIdText(long, unsigned long id, BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = SysAllocString(IdText(id).c_str());
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT TypeRegistry::GetIdFromText(long, BSTR text, unsigned long* id)
{
    if (!id)
        return E_POINTER;
    if (!text)
        return E_INVALIDARG;
    // The length comes from the BSTR itself, not from a search for a terminating zero.
    return IdFromText(std::wstring(text, SysStringLen(text)), *id) ? S_OK : E_INVALIDARG;
}

} // namespace Host

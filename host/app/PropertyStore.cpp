/*
 * Keeps typed values by name and serves them through COM-style getters and setters. A key object
 * is first turned into text by ReadKeyText; Read and Write then go through Find and Set, which
 * take the lock for the map access alone. Getters tell a missing key (S_FALSE) from a value of
 * another kind (DISP_E_TYPEMISMATCH).
 */
#include "host/app/PropertyStore.h"

#include "platform/hostapi/IKVTString.h"

#include "platform/hostapi/ComRef.h"

namespace Host {

// On failure text is left as it was. The length comes from the object, so embedded null characters
// are kept.
bool ReadKeyText(IAutoKVTString* key, std::wstring& text)
{
    ComRef<IKVTString> string;
    if (!key || FAILED(key->QueryInterface(IID_IKVTString, reinterpret_cast<void**>(string.Out()))))
        return false;
    const int length = string->Length();
    const wchar_t* chars = string->GetText();
    if (length < 0 || !chars)
        return false;
    text.assign(chars, static_cast<size_t>(length));
    return true;
}

// Replaces the kind along with the value: setting text over a long makes later GetInt calls fail.
void PropertyStore::Set(const std::wstring& key, Value value)
{
    std::lock_guard<std::mutex> hold(mLock);
    mValues[key] = std::move(value);
}

// Returns a copy made under the lock, so the caller can use it while other threads change the map.
std::optional<PropertyStore::Value> PropertyStore::Find(const std::wstring& key) const
{
    std::lock_guard<std::mutex> hold(mLock);
    const auto found = mValues.find(key);
    if (found == mValues.end())
        return std::nullopt;
    return found->second;
}

template <class T> HRESULT PropertyStore::Read(IAutoKVTString* key, T* value) const
{
    if (!value)
        return E_POINTER;
    std::wstring name;
    if (!ReadKeyText(key, name))
        return E_INVALIDARG;
    const std::optional<Value> found = Find(name);
    if (!found)
        return S_FALSE;
    // Kinds are not converted: a long 3 read by GetDouble is a mismatch. The output is written
    // only on S_OK.
    const T* stored = std::get_if<T>(&*found);
    if (!stored)
        return DISP_E_TYPEMISMATCH;
    *value = *stored;
    return S_OK;
}

HRESULT PropertyStore::Write(IAutoKVTString* key, Value value)
{
    std::wstring name;
    if (!ReadKeyText(key, name))
        return E_INVALIDARG;
    Set(name, std::move(value));
    return S_OK;
}

HRESULT PropertyStore::GetBool(IAutoKVTString* key, unsigned char* value)
{
    // The store holds bool, not unsigned char, so the value is read into a local and turned into 1
    // or 0.
    bool stored = false;
    const HRESULT hr = Read(key, &stored);
    if (hr == S_OK)
        *value = stored ? 1 : 0;
    return hr;
}

HRESULT PropertyStore::SetBool(IAutoKVTString* key, unsigned char value)
{
    return Write(key, value != 0);
}
HRESULT PropertyStore::GetInt(IAutoKVTString* key, long* value)
{
    return Read(key, value);
}
HRESULT PropertyStore::SetInt(IAutoKVTString* key, long value)
{
    return Write(key, value);
}
HRESULT PropertyStore::GetDouble(IAutoKVTString* key, double* value)
{
    return Read(key, value);
}
HRESULT PropertyStore::SetDouble(IAutoKVTString* key, double value)
{
    return Write(key, value);
}

HRESULT PropertyStore::GetText(IAutoKVTString* key, BSTR* value)
{
    // Checked here because Read sees only the address of the local text.
    if (!value)
        return E_POINTER;
    std::wstring text;
    const HRESULT hr = Read(key, &text);
    if (hr == S_OK) {
        *value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!*value)
            return E_OUTOFMEMORY;
    }
    return hr;
}

HRESULT PropertyStore::SetText(IAutoKVTString* key, BSTR value)
{
    // A null BSTR is stored as an empty text, so the key exists afterwards.
    return Write(key, std::wstring(value ? value : L"", value ? SysStringLen(value) : 0));
}

HRESULT PropertyStore::HasKey(IAutoKVTString* key)
{
    std::wstring name;
    if (!ReadKeyText(key, name))
        return E_INVALIDARG;
    return Find(name) ? S_OK : S_FALSE;
}

HRESULT PropertyStore::RemoveKey(IAutoKVTString* key)
{
    std::wstring name;
    if (!ReadKeyText(key, name))
        return E_INVALIDARG;
    // Locked only after the key is read, so no call into the key object runs under the lock.
    std::lock_guard<std::mutex> hold(mLock);
    return mValues.erase(name) ? S_OK : S_FALSE;
}

} // namespace Host

// The host application's property store: named values of a few kinds.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IHostApplication.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace Host {

// The interface methods take key objects and answer with HRESULTs; Set and Find reach the same map
// with plain strings. Either way a key has one value of one kind at a time.
class PropertyStore : public ComObject<IHostPropertyStore>
{
public:
    using Value = std::variant<bool, long, double, std::wstring>;

    void Set(const std::wstring& key, Value value);
    // Empty when the key is missing; a stored empty text is still a value.
    std::optional<Value> Find(const std::wstring& key) const;

    HRESULT STDMETHODCALLTYPE SetBool(IAutoKVTString* key, unsigned char value) override;
    HRESULT STDMETHODCALLTYPE GetInt(IAutoKVTString* key, long* value) override;
    HRESULT STDMETHODCALLTYPE SetInt(IAutoKVTString* key, long value) override;
    HRESULT STDMETHODCALLTYPE GetDouble(IAutoKVTString* key, double* value) override;
    HRESULT STDMETHODCALLTYPE SetDouble(IAutoKVTString* key, double value) override;
    HRESULT STDMETHODCALLTYPE GetText(IAutoKVTString* key, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE SetText(IAutoKVTString* key, BSTR value) override;
    // S_FALSE is a success code, so compare with S_OK to learn whether the key exists.
    HRESULT STDMETHODCALLTYPE HasKey(IAutoKVTString* key) override;
    HRESULT STDMETHODCALLTYPE RemoveKey(IAutoKVTString* key) override;
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBool(IAutoKVTString* key, unsigned char* value) override;

private:
    // T must be one of the alternatives of Value, or std::get_if does not compile.
    template <class T> HRESULT Read(IAutoKVTString* key, T* value) const;
    HRESULT Write(IAutoKVTString* key, Value value);

    // Mutable so that the const Find can lock it. It is not recursive: do not call Set or Find
    // while holding it.
    mutable std::mutex mLock;
    std::map<std::wstring, Value> mValues;
};

// The text of a string object that crosses the host boundary; false for none.
bool ReadKeyText(IAutoKVTString* key, std::wstring& text);

} // namespace Host

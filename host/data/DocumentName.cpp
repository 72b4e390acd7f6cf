// The data document's face as a host document among documents: its name and the answers a
// document of the host gives about itself.
#include "host/data/DataDocument.h"
#include "platform/owl/UniqueHandle.h"

namespace Host {

HRESULT DataDocument::GetName(BSTR* name)
{
    if (!name)
        return E_POINTER;
    // A name passed in is the caller's old one: freed, as the interface asks.
    OWL::ReplaceBstr(name);
    if (mName.empty())
        return S_OK;
    *name = ::SysAllocStringLen(mName.data(), static_cast<UINT>(mName.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT DataDocument::CheckWriteTarget(const wchar_t* path, BSTR* refusal)
{
    if (!path || !refusal)
        return E_POINTER;
    *refusal = nullptr;
    try {
        const std::wstring why = mWriteCheck ? mWriteCheck(path) : std::wstring();
        if (why.empty())
            return S_OK;
        *refusal = ::SysAllocStringLen(why.data(), static_cast<UINT>(why.size()));
        return *refusal ? S_FALSE : E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT DataDocument::IsAlive(VARIANT_BOOL* alive)
{
    if (!alive)
        return E_POINTER;
    *alive = VARIANT_TRUE;
    return S_OK;
}

HRESULT DataDocument::GetExtension(IUnknown** extension)
{
    if (!extension)
        return E_POINTER;
    // The host's own document belongs to no extension.
    *extension = nullptr;
    return S_FALSE;
}

HRESULT DataDocument::GetFlags(unsigned long* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = 0;
    return S_OK;
}

HRESULT DataDocument::GetHostInterface(IUnknown** host)
{
    if (!host)
        return E_POINTER;
    *host = static_cast<IHostDocumentHost*>(this);
    AddRef();
    return S_OK;
}

HRESULT DataDocument::GetSubObject(unsigned long, unsigned long, unsigned long* value, IUnknown** object)
{
    if (value)
        *value = 0;
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

} // namespace Host

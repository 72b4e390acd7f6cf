// The data document's display side: its display mode, its display values, its recording
// source and the reference levels of its channels.
#include "host/data/DataDocument.h"

#include <new>

namespace Host {

HRESULT DataDocument::GetDisplayMode(LONG* mode)
{
    if (!mode)
        return E_POINTER;
    *mode = mDisplayMode;
    return S_OK;
}

HRESULT DataDocument::GetDisplayValues(IUnknown** values)
{
    if (!values)
        return E_POINTER;
    *values = static_cast<IHostDisplayValues*>(mDisplayValues.Get());
    (*values)->AddRef();
    return S_OK;
}

HRESULT DataDocument::GetRecordingSource(IUnknown** source)
{
    if (!source)
        return E_POINTER;
    *source = mRecordingSource.Get();
    if (!*source)
        return S_FALSE;
    (*source)->AddRef();
    return S_OK;
}

HRESULT DataDocument::ReadValue(IHostPropertyKey* key, ULONG size, void* value)
{
    try {
        const LONG channels = mFile ? static_cast<LONG>(mFile->GetRecording().channels.size()) : 0;
        return mLevels.Read(key, size, value, channels);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace Host

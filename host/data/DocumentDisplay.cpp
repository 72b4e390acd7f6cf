// The data document's display side: its display mode, its display values and its recording
// source.
#include "host/data/DataDocument.h"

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

} // namespace Host

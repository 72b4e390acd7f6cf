/*
 * Gives the unit text and prefix of a preview trace: SourceMapper passes the source's own through,
 * while PPPNUN asks the detection settings and falls back to "?".
 */
#include "dialog/PreviewDrawers.h"

#include <type_traits>

namespace NX {

// The drawers free their mappers as plain memory.
static_assert(std::is_trivially_destructible_v<SourceMapper>);
static_assert(std::is_trivially_destructible_v<PPPNUN>);

void SourceMapper::MapUnits(KVT::String& out, const KVT::String& source, int prefixIn, int* outPrefix)
{
    out = source;
    if (outPrefix)
        *outPrefix = prefixIn;
}

void PPPNUN::MapUnits(KVT::String& out, const KVT::String& source, int prefixIn, int* outPrefix)
{
    LONG prefix = prefixIn;
    if (!mSettings) {
        out = KVT::String(L"?");
    } else {
        KVT::String mapped;
        HRESULT hr;
        {
            KVT::StringOutParam text(mapped);
            hr = mSettings->GetDetectionUnits(source.GetInterface(), prefixIn, text, &prefix);
        }
        out = SUCCEEDED(hr) ? mapped : KVT::String(L"?");
        // The failed call may have written to prefix, so the caller's value is put back to go with
        // the "?".
        if (FAILED(hr))
            prefix = prefixIn;
    }
    if (outPrefix)
        *outPrefix = static_cast<int>(prefix);
}

} // namespace NX

/*
 * Keeps display values in one map by key id and reads them for callers who bring a key object. The
 * three public read methods differ only in the operation number they pass to Read, which compares
 * it with the one the key's id calls for before it looks up the value.
 */
#include "host/data/DisplayValues.h"

namespace Host {

namespace {

// The operation (1 to 3) each key is read with.
int OperationOf(unsigned long id)
{
    switch (id) {
    case kDisplayKeyBackgroundColour:
    case kDisplayKeyLineValue:
    case kDisplayKeyTraceColour:
        return 1;
    case kDisplayKeyGridShown:
    case kDisplayKeyGridDotted:
        return 2;
    case kDisplayKeyGridColour:
        return 3;
    default:
        // No read method passes 0, so an id without a case here is refused even if Set stored a
        // value for it.
        return 0;
    }
}

} // namespace

DisplayValues::DisplayValues()
{
    mValues = {{kDisplayKeyBackgroundColour, 1}, {kDisplayKeyLineValue, 1}, {kDisplayKeyTraceColour, 1}};
    SetGrid(RGB(0xC0, 0xC0, 0xC0), false, true);
}

void DisplayValues::SetGrid(COLORREF colour, bool dotted, bool shown)
{
    mValues[kDisplayKeyGridColour] = static_cast<LONG>(colour);
    mValues[kDisplayKeyGridDotted] = dotted ? 1 : 0;
    mValues[kDisplayKeyGridShown] = shown ? 1 : 0;
}

LONG DisplayValues::Get(unsigned long id) const
{
    const auto found = mValues.find(id);
    return found == mValues.end() ? 0 : found->second;
}

HRESULT DisplayValues::Read(IHostPropertyKey* key, int operation, LONG* value)
{
    if (!key || !value)
        return E_POINTER;
    *value = 0;
    unsigned long id = 0;
    long channel = 0, index = 0;
    if (FAILED(key->GetKey(&id, &channel, &index)))
        return E_INVALIDARG;
    // The grid colour calls for operation 3, so ReadFirst, which passes 1, gets E_INVALIDARG and a
    // value of 0. Channel and index take no part in the choice.
    if (OperationOf(id) != operation)
        return E_INVALIDARG;
    ++mReads;
    const auto found = mValues.find(id);
    if (found == mValues.end())
        return S_FALSE;
    *value = found->second;
    return S_OK;
}

HRESULT DisplayValues::ReadFirst(IHostPropertyKey* key, LONG* value)
{
    return Read(key, 1, value);
}

HRESULT DisplayValues::ReadSecond(IHostPropertyKey* key, LONG* value)
{
    return Read(key, 2, value);
}

HRESULT DisplayValues::ReadThird(IHostPropertyKey* key, LONG* value)
{
    return Read(key, 3, value);
}

} // namespace Host

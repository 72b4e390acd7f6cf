/*
 * Supplies the state and default answers that concrete drawers build on. Attaching a pixel map
 * also yields the host's record data, which GetChannelInfo and SetCurrentRecord then query. Many
 * of the other methods are neutral defaults that a derived class overrides: S_OK where there is
 * nothing to do, S_FALSE where there is no value to give, E_NOTIMPL where the call is not
 * supported.
 */
#include "traceplot/DrawerBase.h"

#include "traceplot/RecordDataPixMapHolders.h"

namespace DrevikDraw {

DrawerBase::DrawerBase(int typeCode, LONGLONG channel, LONGLONG secondChannel)
    : mTypeCode(typeCode), mChannel(channel), mSecondChannel(secondChannel)
{
}

// The current-record mark is copied too, but SetRecordDataPixMap switches it off when the clone is
// attached.
DrawerBase::DrawerBase(const DrawerBase& other)
    : SimpleUnknownImp1(other), DrawerBaseInit(), mPaneRect(other.mPaneRect), mTypeCode(other.mTypeCode),
      mRequestFlags(other.mRequestFlags), mPaneValue(other.mPaneValue), mPaneIndex(other.mPaneIndex),
      mChannel(other.mChannel), mSecondChannel(other.mSecondChannel), mCurrentRecord(other.mCurrentRecord),
      mAxisMode(other.mAxisMode), mCurrentOffset(other.mCurrentOffset), mCurrentFlag(other.mCurrentFlag),
      mCurrentActive(other.mCurrentActive)
{
}

DrawerBase::~DrawerBase()
{
    // The record data was obtained through the pixel map, so it is released before the map.
    mRecordData.Reset();
    ResetRecordDataPixMap(mPixMap);
}

ULONG DrawerBase::RequestFlags() const
{
    // The low byte is replaced, not merged: flags 0x80001000 with selector 3 give 0x80001003.
    return (mRequestFlags & ~0xFFu) | (DrawerChannelSelector(mChannel) & 0xFFu);
}

HRESULT DrawerBase::SetRecordDataPixMap(LONG, IRecordDataPixMap* map)
{
    AssignRecordDataPixMap(mPixMap, map);
    mCurrentFlag = false;
    mCurrentActive = false;
    if (mPixMap) {
        // Cleared before the query, so that a map without a data object, or one lacking the
        // interface, leaves no data from the previous map behind.
        mRecordData.Reset();
        ComRef<IUnknown> data;
        if (SUCCEEDED(mPixMap->GetDataObject(data.Out())) && data)
            data->QueryInterface(IID_IHostRecordData, mRecordData.OutVoid());
    }
    return S_OK;
}

HRESULT DrawerBase::SetPaneRect(int paneValue, const RECT* rect)
{
    if (!rect)
        return E_POINTER;
    mPaneValue = paneValue;
    mPaneRect = *rect;
    return S_OK;
}

HRESULT DrawerBase::GetTypeCode(int* typeCode)
{
    if (!typeCode)
        return E_POINTER;
    *typeCode = mTypeCode;
    return S_OK;
}

HRESULT DrawerBase::GetChannel(LONGLONG* key)
{
    if (!key)
        return E_POINTER;
    *key = mChannel;
    return S_OK;
}

HRESULT DrawerBase::GetUnits(int, LONG, IAutoKVTString**, short*)
{
    return S_FALSE;
}

HRESULT DrawerBase::GetChannelInfo(ULONG what, IUnknown** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    const LONG channel = DrawerChannelIndex(mChannel);
    // Without a channel or attached data the answer is S_FALSE with a null info, not an error.
    if (channel < 0 || !mRecordData)
        return S_FALSE;
    return mRecordData->GetChannelInfo(static_cast<LONG>(RequestFlags()), what, channel, info);
}

HRESULT DrawerBase::SetAxisScale(int, int, const double*, IUnknown*)
{
    return S_FALSE;
}

HRESULT DrawerBase::InvalidateDrawer(ULONG)
{
    return S_OK;
}

HRESULT DrawerBase::CreateBackground()
{
    return S_OK;
}

HRESULT DrawerBase::SetCurrentRecord(int offset, short flag)
{
    mCurrentOffset = offset;
    mCurrentActive = true;
    mCurrentFlag = flag != 0;
    // Without record data the earlier record index stays, although the offset and flag are already
    // new.
    if (mRecordData)
        mRecordData->GetCurrentRecord(0, &mCurrentRecord);
    // A virtual call, made last so that an override sees the new mark.
    InvalidateDrawer(kInvalidateCurrentRecord);
    return S_OK;
}

HRESULT DrawerBase::GetDrawnExtent(LONGLONG, LONGLONG, LONGLONG*)
{
    return S_FALSE;
}

HRESULT DrawerBase::ClearCurrentRecord()
{
    // Only the active state is dropped; the offset, flag and record index keep their last values.
    mCurrentActive = false;
    return S_OK;
}

HRESULT DrawerBase::PaneNotify1(LONG)
{
    return S_OK;
}

HRESULT DrawerBase::PaneNotify2(LONG, LONG)
{
    return S_OK;
}

HRESULT DrawerBase::GetDataRange(ULONG, int, LONGLONG, LONGLONG, double*)
{
    return S_FALSE;
}

HRESULT DrawerBase::GetAxis(int*)
{
    return E_NOTIMPL;
}

HRESULT DrawerBase::ResetCursor()
{
    return E_NOTIMPL;
}

HRESULT DrawerBase::GetSecondChannel(LONGLONG* key)
{
    // A drawer without a second channel reports its first, so callers get a key either way.
    if (!key)
        return E_POINTER;
    *key = DrawerChannelIndex(mSecondChannel) == kDrawerNoChannelIndex ? mChannel : mSecondChannel;
    return S_OK;
}

HRESULT DrawerBase::SetPaneIndex(LONG, int index)
{
    mPaneIndex = index;
    return S_OK;
}

HRESULT DrawerBase::ApplySettings(IUnknown*, IUnknown*, LONG)
{
    return S_OK;
}

HRESULT DrawerBase::GetUnitsEx(int axis, LONG record, IAutoKVTString** text, short* flag, double*, double*,
                               double*)
{
    // Goes through the virtual GetUnits, so overriding that one serves both calls. The three
    // double outputs are not written here; a caller must not read them unless it set them
    // beforehand.
    return GetUnits(axis, record, text, flag);
}

HRESULT DrawerBase::SetDataPane(IDrawerDataPane* pane)
{
    mDataPane = pane;
    return S_OK;
}

HRESULT DrawerBase::Reserved27()
{
    return E_NOTIMPL;
}

HRESULT DrawerBase::Reserved28(LONG)
{
    return E_NOTIMPL;
}

HRESULT DrawerBase::SetAxisMode(int mode)
{
    mAxisMode = mode;
    return S_OK;
}

void* DrawerBase::GetPreferences()
{
    return nullptr;
}

} // namespace DrevikDraw

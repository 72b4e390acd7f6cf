// The common base of the record drawers: the pane rectangle, the type code that decides the
// drawing layer, the channel, the current-record mark, and the three interfaces through which
// a drawer reaches its data (the record pixel map, the host's record data, the pane services).
#pragma once

#include "hostclient/SimpleUnknownImp1.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDrevikRecordDrawer.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/owl/Rect.h"

#include <new>
#include <utility>

namespace DrevikDraw {

class DrawerBaseInit
{
};

class DrawerBase : public SimpleUnknownImp1<IDrevikRecordDrawer, 1>, public DrawerBaseInit
{
public:
    // Base flags of every request to the host's record data; the low byte becomes the
    // channel's selector.
    static constexpr ULONG kDefaultRequestFlags = 0x80001000u;
    // What SetCurrentRecord invalidates.
    static constexpr ULONG kInvalidateCurrentRecord = 0xFF000000u;

    DrawerBase(int typeCode, LONGLONG channel, LONGLONG secondChannel = kDrawerNoChannel);
    ~DrawerBase() override;

    HRESULT STDMETHODCALLTYPE SetRecordDataPixMap(LONG ignored, IRecordDataPixMap* map) override;
    HRESULT STDMETHODCALLTYPE SetPaneRect(int paneValue, const RECT* rect) override;
    HRESULT STDMETHODCALLTYPE GetTypeCode(int* typeCode) override;
    HRESULT STDMETHODCALLTYPE GetChannel(LONGLONG* key) override;
    HRESULT STDMETHODCALLTYPE GetUnits(int axis, LONG record, IAutoKVTString** text, short* flag) override;
    HRESULT STDMETHODCALLTYPE GetChannelInfo(ULONG what, IUnknown** info) override;
    HRESULT STDMETHODCALLTYPE SetAxisScale(int axis, int info, const double* pair,
                                           IUnknown* control) override;
    HRESULT STDMETHODCALLTYPE InvalidateDrawer(ULONG what) override;
    HRESULT STDMETHODCALLTYPE CreateBackground() override;
    HRESULT STDMETHODCALLTYPE SetCurrentRecord(int offset, short flag) override;
    HRESULT STDMETHODCALLTYPE GetDrawnExtent(LONGLONG first, LONGLONG count, LONGLONG* extent) override;
    HRESULT STDMETHODCALLTYPE ClearCurrentRecord() override;
    HRESULT STDMETHODCALLTYPE PaneNotify1(LONG value) override;
    HRESULT STDMETHODCALLTYPE PaneNotify2(LONG a, LONG b) override;
    HRESULT STDMETHODCALLTYPE GetDataRange(ULONG flags, int axis, LONGLONG first, LONGLONG last,
                                           double* range) override;
    HRESULT STDMETHODCALLTYPE GetAxis(int* axis) override;
    HRESULT STDMETHODCALLTYPE ResetCursor() override;
    HRESULT STDMETHODCALLTYPE GetSecondChannel(LONGLONG* key) override;
    HRESULT STDMETHODCALLTYPE SetPaneIndex(LONG ignored, int index) override;
    HRESULT STDMETHODCALLTYPE ApplySettings(IUnknown* settings, IUnknown* document, LONG filter) override;
    HRESULT STDMETHODCALLTYPE GetUnitsEx(int axis, LONG record, IAutoKVTString** text, short* flag,
                                         double* pair, double* range, double* factor) override;
    HRESULT STDMETHODCALLTYPE SetDataPane(IDrawerDataPane* pane) override;
    HRESULT STDMETHODCALLTYPE Reserved27() override;
    HRESULT STDMETHODCALLTYPE Reserved28(LONG value) override;
    HRESULT STDMETHODCALLTYPE SetAxisMode(int mode) override;
    void* STDMETHODCALLTYPE GetPreferences() override;

    // What the drawer holds, for the panes and the drawers built on this base.
    const OWL::TRect& GetPaneRect() const { return mPaneRect; }
    int GetPaneValue() const { return mPaneValue; }
    int GetPaneIndex() const { return mPaneIndex; }
    int GetAxisMode() const { return mAxisMode; }
    LONG GetCurrentRecordIndex() const { return mCurrentRecord; }
    int GetCurrentOffset() const { return mCurrentOffset; }
    bool IsCurrentActive() const { return mCurrentActive; }
    bool GetCurrentFlag() const { return mCurrentFlag; }
    IRecordDataPixMap* GetPixMap() const { return mPixMap.Get(); }
    IHostRecordData* GetRecordData() const { return mRecordData.Get(); }
    IDrawerDataPane* GetDataPane() const { return mDataPane; }
    // The request flags with the channel's selector in the low byte.
    ULONG RequestFlags() const;

protected:
    // A clone: the fields one by one, but a count of its own and no pixel map, record data or
    // pane until it is attached again.
    DrawerBase(const DrawerBase& other);

    // Clone for a drawer class T (copy-constructible from itself): the copy with one reference.
    template <class T> static HRESULT CloneAs(const T& self, IDrevikRecordDrawer** clone) noexcept
    {
        if (!clone)
            return E_INVALIDARG;
        *clone = nullptr;
        T* copy = new (std::nothrow) T(self);
        if (!copy)
            return E_OUTOFMEMORY;
        *clone = copy;
        return S_OK;
    }

    OWL::TRect mPaneRect;
    int mTypeCode;
    ULONG mRequestFlags = kDefaultRequestFlags;
    int mPaneValue = 0;
    int mPaneIndex = -2;
    LONGLONG mChannel;
    LONGLONG mSecondChannel;
    LONG mCurrentRecord = -1;
    int mAxisMode = 0;
    int mCurrentOffset = 0;
    bool mCurrentFlag = false;
    bool mCurrentActive = false;

private:
    ComRef<IRecordDataPixMap> mPixMap; // through the holders
    ComRef<IHostRecordData> mRecordData;
    IDrawerDataPane* mDataPane = nullptr; // not counted: the pane outlives its drawers
};

// A new drawer held with its creator's reference, the one it starts with.
template <class T, class... Args> ComRef<T> MakeDrawer(Args&&... args)
{
    return ComRef<T>::Adopt(new T(std::forward<Args>(args)...));
}

} // namespace DrevikDraw

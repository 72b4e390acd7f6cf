// A data file's list of child data: each child answers IDrevikDataChildData and is found
// by its type id. The list holds one reference to each.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDrevikDataChildData.h"
#include "platform/hostapi/IHostChildDataList.h"

#include <vector>

namespace Host {

class ChildDataList : public ComObject<IHostChildDataList>
{
public:
    ~ChildDataList() override;

    HRESULT STDMETHODCALLTYPE GetCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetChild(LONG index, IUnknown** child) override;
    HRESULT STDMETHODCALLTYPE RemoveChild(LONG reserved, IUnknown* child) override;
    HRESULT STDMETHODCALLTYPE AddChild(LONG reserved, IUnknown* child) override;
    HRESULT STDMETHODCALLTYPE FindChild(LONG reserved, ULONG typeId, IUnknown** child) override;

    // Tell every child (on a copy of the list, so a child may detach itself meanwhile).
    void NotifyRecordsChanged(LONG first, LONG end);
    void NotifyRecordsMoved(LONG from, LONG to);
    void NotifyChannelChanged(LONGLONG channel, LONG first, LONG end);

private:
    template <class Call> void ForEach(Call call);

    std::vector<ComRef<IDrevikDataChildData>> mChildren;
};

} // namespace Host

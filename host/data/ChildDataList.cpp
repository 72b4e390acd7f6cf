/*
 * Keeps children in the order they were added and passes a data file's change notices on to them.
 * AddChild stores the interface that a query on the child returns, and RemoveChild repeats that
 * query to recognise the entry. The Notify methods all go through ForEach, which works on a copy
 * because a child may call back into the list. There is no lock, so calls from several threads
 * need one outside.
 */
#include "host/data/ChildDataList.h"

#include <algorithm>

namespace Host {

ChildDataList::~ChildDataList() = default;

HRESULT ChildDataList::GetCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(mChildren.size());
    return S_OK;
}

HRESULT ChildDataList::GetChild(LONG index, IUnknown** child)
{
    if (!child)
        return E_POINTER;
    *child = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= mChildren.size())
        return E_INVALIDARG;
    return mChildren[static_cast<size_t>(index)].CopyTo(child);
}

HRESULT ChildDataList::RemoveChild(LONG, IUnknown* child)
{
    if (!child)
        return E_POINTER;
    ComRef<IDrevikDataChildData> data;
    if (FAILED(child->QueryInterface(IID_IDrevikDataChildData, data.OutVoid())))
        return S_FALSE;
    // Compares the queried interface with the stored ones, since the caller's IUnknown pointer may
    // be a different address for the same object.
    const auto it =
        std::find_if(mChildren.begin(), mChildren.end(),
                     [&](const ComRef<IDrevikDataChildData>& c) { return c.Get() == data.Get(); });
    data.Reset();
    if (it == mChildren.end())
        return S_FALSE;
    // Let go of the child only once the list no longer holds it: its last release may call back.
    ComRef<IDrevikDataChildData> held = std::move(*it);
    mChildren.erase(it);
    held.Reset();
    return S_OK;
}

// Duplicates are not looked for: a child added twice is told of each change twice, and RemoveChild
// takes out its first entry.
HRESULT ChildDataList::AddChild(LONG, IUnknown* child)
{
    if (!child)
        return E_POINTER;
    ComRef<IDrevikDataChildData> data;
    if (FAILED(child->QueryInterface(IID_IDrevikDataChildData, data.OutVoid())) || !data)
        return E_INVALIDARG;
    mChildren.push_back(std::move(data)); // keeps the reference that the query gave
    return S_OK;
}

HRESULT ChildDataList::FindChild(LONG, ULONG typeId, IUnknown** child)
{
    if (!child)
        return E_POINTER;
    *child = nullptr;
    for (const ComRef<IDrevikDataChildData>& data : mChildren) {
        ULONG id = 0;
        // A child that answers with anything but S_OK is passed over, even if its code counts as
        // success.
        if (data->GetTypeId(&id) == S_OK && id == typeId)
            return data.CopyTo(child);
    }
    return S_FALSE;
}

// The copy holds a reference to each child, so one removed during the round stays alive and is
// still told; one added meanwhile is not.
template <class Call> void ChildDataList::ForEach(Call call)
{
    std::vector<ComRef<IDrevikDataChildData>> children = mChildren;
    for (ComRef<IDrevikDataChildData>& child : children) {
        call(child.Get());
        child.Reset();
    }
}

void ChildDataList::NotifyRecordsChanged(LONG first, LONG end)
{
    ForEach([&](IDrevikDataChildData* c) { c->OnRecordsChanged(0, 0, 0, first, end); });
}

void ChildDataList::NotifyRecordsMoved(LONG from, LONG to)
{
    ForEach([&](IDrevikDataChildData* c) { c->OnRecordsMoved(0, from, to); });
}

void ChildDataList::NotifyChannelChanged(LONGLONG channel, LONG first, LONG end)
{
    ForEach([&](IDrevikDataChildData* c) { c->OnChannelChanged(0, 0, channel, 0, 0, 0, first, end); });
}

} // namespace Host

#include "host/data/ChildDataList.h"

#include <algorithm>

namespace Host {

ChildDataList::~ChildDataList()
{
    for (IDrevikDataChildData* child : mChildren)
        child->Release();
}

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
    mChildren[static_cast<size_t>(index)]->AddRef();
    *child = mChildren[static_cast<size_t>(index)];
    return S_OK;
}

HRESULT ChildDataList::RemoveChild(LONG, IUnknown* child)
{
    if (!child)
        return E_POINTER;
    IDrevikDataChildData* data = nullptr;
    if (FAILED(child->QueryInterface(IID_IDrevikDataChildData, reinterpret_cast<void**>(&data))))
        return S_FALSE;
    const auto it = std::find(mChildren.begin(), mChildren.end(), data);
    data->Release();
    if (it == mChildren.end())
        return S_FALSE;
    IDrevikDataChildData* held = *it;
    mChildren.erase(it);
    held->Release();
    return S_OK;
}

HRESULT ChildDataList::AddChild(LONG, IUnknown* child)
{
    if (!child)
        return E_POINTER;
    IDrevikDataChildData* data = nullptr;
    if (FAILED(child->QueryInterface(IID_IDrevikDataChildData, reinterpret_cast<void**>(&data))) || !data)
        return E_INVALIDARG;
    mChildren.push_back(data); // keeps the reference that the query gave
    return S_OK;
}

HRESULT ChildDataList::FindChild(LONG, ULONG typeId, IUnknown** child)
{
    if (!child)
        return E_POINTER;
    *child = nullptr;
    for (IDrevikDataChildData* data : mChildren) {
        ULONG id = 0;
        if (data->GetTypeId(&id) == S_OK && id == typeId) {
            data->AddRef();
            *child = data;
            return S_OK;
        }
    }
    return S_FALSE;
}

template <class Call> void ChildDataList::ForEach(Call call)
{
    std::vector<IDrevikDataChildData*> children = mChildren;
    for (IDrevikDataChildData* child : children)
        child->AddRef();
    for (IDrevikDataChildData* child : children) {
        call(child);
        child->Release();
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

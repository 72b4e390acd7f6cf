#include "host/data/DataDocument.h"

#include <algorithm>
#include <new>

namespace Host {

namespace {

template <class F>
HRESULT Guard(F f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

bool SameLink(const HostLinkRecord& a, const HostLinkRecord& b) { return a.object == b.object && a.type == b.type; }

}  // namespace

HRESULT RecordInfo::GetViewRange(HostPosition* start, HostPosition* end)
{
    if (!start || !end)
        return E_POINTER;
    *start = mStart;
    *end = mEnd;
    return S_OK;
}

HRESULT RecordInfo::GetSpan(double* span)
{
    if (!span)
        return E_POINTER;
    *span = mSpan;
    return S_OK;
}

DataDocument::DataDocument(ComRef<DataFile> file)
    : mFile(std::move(file)), mSelection(ComRef<Selection>::Adopt(new Selection))
{
}

void DataDocument::AddChild(unsigned long typeId, IUnknown* child) { mChildren[typeId].emplace_back(child); }

std::vector<HostLinkRecord> DataDocument::Links(LONG channel) const
{
    const auto found = mLinks.find(MakeChannelReference(channel, kRefKindChannel));
    return found == mLinks.end() ? std::vector<HostLinkRecord>() : found->second;
}

HRESULT DataDocument::GetChannelCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = mCounts[0];
    return S_OK;
}

HRESULT DataDocument::GetShownChannelCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = mCounts[1];
    return S_OK;
}

HRESULT DataDocument::GetViewChannelCount(LONG, LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = mCounts[2];
    return S_OK;
}

HRESULT DataDocument::GetChannelData(IUnknown** data)
{
    if (!data)
        return E_POINTER;
    *data = nullptr;
    if (!mFile)
        return S_FALSE;
    return mFile->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(data));
}

HRESULT DataDocument::GetSelectionObject(IUnknown** selection)
{
    if (!selection)
        return E_POINTER;
    *selection = nullptr;
    if (!mHasSelection)
        return S_FALSE;
    return mSelection->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(selection));
}

HRESULT DataDocument::GetRangeSource(LONG kind, IUnknown** source)
{
    if (!source)
        return E_POINTER;
    *source = nullptr;
    if (kind != 2)
        return E_INVALIDARG;
    *source = static_cast<IHostValueRange*>(this);
    AddRef();
    return S_OK;
}

HRESULT DataDocument::GetFlag(LONG, short* value)
{
    if (!value)
        return E_POINTER;
    *value = mFlag ? -1 : 0;
    return S_OK;
}

HRESULT DataDocument::GetChildObject(unsigned long typeId, LONG index, IUnknown** child)
{
    if (!child)
        return E_POINTER;
    *child = nullptr;
    const auto found = mChildren.find(typeId);
    if (found == mChildren.end() || index < 0 || static_cast<size_t>(index) >= found->second.size())
        return S_FALSE;
    return found->second[static_cast<size_t>(index)].CopyTo(child);
}

HRESULT DataDocument::GetKeyText(LONG, LONGLONG reference, IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return Guard([&] {
        const LONG index = ReferenceIndex(reference);
        if ((ReferenceKind(reference) & 0xFF) == kRefKindObject) {
            const auto found = mObjectTexts.find(index);
            if (found == mObjectTexts.end())
                return E_INVALIDARG;
            *text = KVT::String(found->second).GetInterfaceAddRef();
            return S_OK;
        }
        return mFile ? mFile->GetReferenceText(static_cast<LONG>(ReferenceKind(reference)), index, 0, text)
                     : E_INVALIDARG;
    });
}

HRESULT DataDocument::Link(LONG, LONGLONG channel, const HostLinkRecord* link)
{
    if (!link)
        return E_POINTER;
    return Guard([&] {
        auto& links = mLinks[channel];
        if (std::any_of(links.begin(), links.end(), [&](const HostLinkRecord& l) { return SameLink(l, *link); }))
            return S_FALSE;
        links.push_back(*link);
        return S_OK;
    });
}

HRESULT DataDocument::Unlink(LONG, LONGLONG channel, const HostLinkRecord* link)
{
    if (!link)
        return E_POINTER;
    auto& links = mLinks[channel];
    const auto it =
        std::find_if(links.begin(), links.end(), [&](const HostLinkRecord& l) { return SameLink(l, *link); });
    if (it == links.end())
        return S_FALSE;
    links.erase(it);
    return S_OK;
}

HRESULT DataDocument::GetLink(LONG, LONGLONG channel, LONG index, HostLinkRecord* link, LONG* count)
{
    if (!link || !count)
        return E_POINTER;
    const auto found = mLinks.find(channel);
    const LONG n = found == mLinks.end() ? 0 : static_cast<LONG>(found->second.size());
    *count = n;
    if (index < 0 || index >= n)
        return S_FALSE;
    *link = found->second[static_cast<size_t>(index)];
    return S_OK;
}

HRESULT DataDocument::GetChannelRange(LONG channel, LONG record, double* minimum, double* maximum)
{
    if (!minimum || !maximum)
        return E_POINTER;
    if (!mFile)
        return E_FAIL;
    const Recording& recording = mFile->GetRecording();
    if (record < 0 || static_cast<size_t>(record) >= recording.records.size())
        return E_INVALIDARG;
    const Record& r = *recording.records[static_cast<size_t>(record)];
    if (channel < 0 || static_cast<size_t>(channel) >= r.samples.size())
        return E_INVALIDARG;
    for (float v : r.samples[static_cast<size_t>(channel)]) {
        *minimum = std::min(*minimum, static_cast<double>(v));
        *maximum = std::max(*maximum, static_cast<double>(v));
    }
    return S_OK;
}

}  // namespace Host

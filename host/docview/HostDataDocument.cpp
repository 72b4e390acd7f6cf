/*
 * Builds a data document that has no data of its own and answers what a module document asks of
 * it. The constructor makes the objects it hands out, so repeated getter calls return the same
 * pointers. Many getters record their calls by slot through Count, and Asked reads those counts
 * back.
 */
#include "host/docview/HostDataDocument.h"

#include "host/data/ReferenceLevels.h"
#include "platform/hostapi/IHostRecordData.h"

namespace Host {

namespace {

ComRef<IUnknown> MakeSubObject(const IID& face)
{
    return ComRef<IUnknown>::Adopt(static_cast<ComObject<IUnknown>*>(new DocumentSubObject(face)));
}

} // namespace

HRESULT DocumentPropertyValues::ReadValue(IHostPropertyKey* key, ULONG size, void* value)
{
    if (!key || !value)
        return E_POINTER;
    unsigned long id = 0;
    long channel = 0, index = 0;
    if (FAILED(key->GetKey(&id, &channel, &index)))
        return E_INVALIDARG;
    // A size of 0 from LevelRecordSize turns the check off, so such an id ends as not found
    // whatever size was passed.
    const ULONG expected = LevelRecordSize(id);
    if (expected != 0 && size != expected)
        return E_INVALIDARG;
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HostDataDocument::HostDataDocument()
    : mPart(MakeSubObject(IID_IUnknown)), mDataFile(MakeSubObject(IID_IHostRecordData)),
      mSelection(ComRef<IUnknown>::Adopt(static_cast<IHostPropertyValues*>(new DocumentPropertyValues))),
      mProperties(MakeSubObject(IID_HostDocumentSlot8Face)), mSub50(MakeSubObject(IID_IUnknown)),
      mSub51(MakeSubObject(IID_IUnknown)), mSub52(MakeSubObject(IID_IUnknown)),
      mSub65(MakeSubObject(IID_IUnknown))
{
}

void* HostDataDocument::FindInterface(REFIID iid)
{
    if (iid == IID_IUnknown)
        return Identity();
    if (iid == IID_IHostDocument)
        return static_cast<IHostDocument*>(this);
    if (iid == IID_IHostDrevikDocument)
        return static_cast<IHostDrevikDocument*>(this);
    if (iid == IID_IHostDocumentHost)
        return static_cast<IHostDocumentHost*>(this);
    return nullptr;
}

IUnknown* HostDataDocument::SubObject(int slot) const
{
    // Looks a sub-object up without counting it, so Asked stays unchanged, unlike with the getters
    // of the same slots.
    switch (slot) {
    case 50:
        return mSub50.Get();
    case 51:
        return mSub51.Get();
    case 52:
        return mSub52.Get();
    case 65:
        return mSub65.Get();
    default:
        return nullptr;
    }
}

int HostDataDocument::Asked(int slot) const
{
    return slot >= 0 && slot < 66 ? mAsked[slot] : 0;
}

void HostDataDocument::Count(int slot)
{
    // There is no range check here: callers pass constant slots, and the highest, 65, is the last
    // index of mAsked.
    ++mAsked[slot];
}

HRESULT HostDataDocument::GetChildObject(unsigned long, LONG, IUnknown** child)
{
    if (!child)
        return E_POINTER;
    *child = nullptr;
    // S_FALSE is a success code, so SUCCEEDED holds although child is null.
    return S_FALSE;
}

HRESULT HostDataDocument::GetHostDocumentPart(IUnknown** part)
{
    return mPart.CopyTo(part);
}

} // namespace Host

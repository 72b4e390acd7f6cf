// The stand-in's data document as a module document sees it: the framework document, the
// data document over a data file, and the sub-objects it hands out.
#pragma once

#include "host/com/ComObject.h"
#include "host/docview/Aggregated.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostDocument.h"

namespace Host {

// A sub-object of the data document that answers one interface id.
class DocumentSubObject : public ComObject<IUnknown>, public LiveCount<DocumentSubObject>
{
public:
    explicit DocumentSubObject(const IID& face) : mFace(face) {}

protected:
    void* FindInterface(REFIID iid) override
    {
        return iid == mFace ? Identity() : ComObject::FindInterface(iid);
    }

private:
    IID mFace;
};

// The data document's property values. The stand-in stores no document properties: every
// key is answered as not found, a record of the wrong size as invalid.
class DocumentPropertyValues : public ComObject<IHostPropertyValues>, public LiveCount<DocumentPropertyValues>
{
public:
    HRESULT STDMETHODCALLTYPE ReadValue(IHostPropertyKey* key, ULONG size, void* value) override;
};

class HostDataDocument : public ComObject<IHostDocument, IHostDrevikDocument, IHostDocumentHost>,
                         public LiveCount<HostDataDocument>
{
public:
    HostDataDocument();

    IUnknown* Part() const { return mPart.Get(); }
    IUnknown* DataFile() const { return mDataFile.Get(); }
    IUnknown* Selection() const { return mSelection.Get(); }
    IUnknown* PropertyObject() const { return mProperties.Get(); }
    IUnknown* SubObject(int slot) const;
    // How often each getter was asked, by slot (8, 16, 21, 50, 51, 52, 65).
    int Asked(int slot) const;

    HRESULT STDMETHODCALLTYPE GetHostDocumentPart(IUnknown** part) override;

    IUnknown* STDMETHODCALLTYPE GetPropertyObject() override { return Count(8), mProperties.Get(); }
    // Slots 9 to 12: a data document without data of its own gives nothing.
    IUnknown* STDMETHODCALLTYPE GetDataSource(LONG) override { return Count(9), nullptr; }
    HRESULT STDMETHODCALLTYPE GetTimeFormat(LONG*) override { return Count(10), E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RefreshChannels(LONG) override { return Count(11), S_OK; }
    IUnknown* STDMETHODCALLTYPE GetSamplingState() override { return Count(12), nullptr; }
    HRESULT STDMETHODCALLTYPE BeginUpdate() override { return Count(13), S_OK; }
    HRESULT STDMETHODCALLTYPE EndUpdate(LONG) override { return Count(14), S_OK; }
    IUnknown* STDMETHODCALLTYPE GetDataFile() override { return Count(16), mDataFile.Get(); }
    // No channels of its own.
    HRESULT STDMETHODCALLTYPE GetChannelColour(LONG, COLORREF*) override { return E_INVALIDARG; }
    IUnknown* STDMETHODCALLTYPE GetSelectionObject() override { return Count(21), mSelection.Get(); }
    IUnknown* STDMETHODCALLTYPE GetSubObject50() override { return Count(50), mSub50.Get(); }
    IUnknown* STDMETHODCALLTYPE GetSubObject51() override { return Count(51), mSub51.Get(); }
    IUnknown* STDMETHODCALLTYPE GetSubObject52() override { return Count(52), mSub52.Get(); }
    IUnknown* STDMETHODCALLTYPE GetSubObject65(long which) override
    {
        return Count(65), which == 0 ? mSub65.Get() : nullptr;
    }
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChildObject(unsigned long, LONG, IUnknown** child) override;

protected:
    void* FindInterface(REFIID iid) override;

private:
    void Count(int slot);

    ComRef<IUnknown> mPart;
    ComRef<IUnknown> mDataFile;
    ComRef<IUnknown> mSelection;
    ComRef<IUnknown> mProperties;
    ComRef<IUnknown> mSub50;
    ComRef<IUnknown> mSub51;
    ComRef<IUnknown> mSub52;
    ComRef<IUnknown> mSub65;
    int mAsked[66] = {};
};

} // namespace Host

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
    IUnknown* STDMETHODCALLTYPE GetDataFile() override { return Count(16), mDataFile.Get(); }
    IUnknown* STDMETHODCALLTYPE GetSelectionObject() override { return Count(21), mSelection.Get(); }
    IUnknown* STDMETHODCALLTYPE GetSubObject50() override { return Count(50), mSub50.Get(); }
    IUnknown* STDMETHODCALLTYPE GetSubObject51() override { return Count(51), mSub51.Get(); }
    IUnknown* STDMETHODCALLTYPE GetSubObject52() override { return Count(52), mSub52.Get(); }
    IUnknown* STDMETHODCALLTYPE GetSubObject65(long which) override
    {
        return Count(65), which == 0 ? mSub65.Get() : nullptr;
    }

#define NORVEX_HOST_RESERVED(slot)                                                                           \
    HRESULT STDMETHODCALLTYPE Reserved##slot() override                                                      \
    {                                                                                                        \
        return E_NOTIMPL;                                                                                    \
    }
    NORVEX_HOST_RESERVED(3)
    NORVEX_HOST_RESERVED(4)
    NORVEX_HOST_RESERVED(5)
    NORVEX_HOST_RESERVED(6)
    NORVEX_HOST_RESERVED(7)
    NORVEX_HOST_RESERVED(9)
    NORVEX_HOST_RESERVED(10)
    NORVEX_HOST_RESERVED(11)
    NORVEX_HOST_RESERVED(12)
    NORVEX_HOST_RESERVED(13)
    NORVEX_HOST_RESERVED(14)
    NORVEX_HOST_RESERVED(15)
    NORVEX_HOST_RESERVED(17)
    NORVEX_HOST_RESERVED(18)
    NORVEX_HOST_RESERVED(19)
    NORVEX_HOST_RESERVED(20)
    NORVEX_HOST_RESERVED(22)
    NORVEX_HOST_RESERVED(23)
    NORVEX_HOST_RESERVED(24)
    NORVEX_HOST_RESERVED(25)
    NORVEX_HOST_RESERVED(26)
    NORVEX_HOST_RESERVED(27)
    NORVEX_HOST_RESERVED(28)
    NORVEX_HOST_RESERVED(29)
    NORVEX_HOST_RESERVED(30)
    NORVEX_HOST_RESERVED(31)
    NORVEX_HOST_RESERVED(32)
    NORVEX_HOST_RESERVED(33)
    NORVEX_HOST_RESERVED(34)
    NORVEX_HOST_RESERVED(35)
    NORVEX_HOST_RESERVED(36)
    NORVEX_HOST_RESERVED(37)
    NORVEX_HOST_RESERVED(38)
    NORVEX_HOST_RESERVED(39)
    NORVEX_HOST_RESERVED(40)
    NORVEX_HOST_RESERVED(41)
    NORVEX_HOST_RESERVED(42)
    NORVEX_HOST_RESERVED(43)
    NORVEX_HOST_RESERVED(44)
    NORVEX_HOST_RESERVED(45)
    NORVEX_HOST_RESERVED(46)
    NORVEX_HOST_RESERVED(47)
    NORVEX_HOST_RESERVED(48)
    NORVEX_HOST_RESERVED(49)
    NORVEX_HOST_RESERVED(53)
    NORVEX_HOST_RESERVED(54)
    NORVEX_HOST_RESERVED(55)
    NORVEX_HOST_RESERVED(56)
    NORVEX_HOST_RESERVED(57)
    NORVEX_HOST_RESERVED(58)
    NORVEX_HOST_RESERVED(59)
    NORVEX_HOST_RESERVED(60)
    NORVEX_HOST_RESERVED(61)
    NORVEX_HOST_RESERVED(62)
    NORVEX_HOST_RESERVED(63)
    NORVEX_HOST_RESERVED(64)
#undef NORVEX_HOST_RESERVED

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

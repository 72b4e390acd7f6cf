// The non-delegating IUnknown of an aggregated object: a face of its own whose operations
// call T's NonDelegatingQueryInterface, NonDelegatingAddRef and NonDelegatingRelease, while
// T's other faces forward to the outer object.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace KVT {

template <class T> class NonDelegatingUnknown
{
public:
    IUnknown* GetNonDelegatingUnknown() { return &mFace; }

protected:
    NonDelegatingUnknown() : mFace(static_cast<T*>(this)) {}
    NonDelegatingUnknown(const NonDelegatingUnknown&) : mFace(static_cast<T*>(this)) {}
    NonDelegatingUnknown& operator=(const NonDelegatingUnknown&) = delete;
    ~NonDelegatingUnknown() = default;

private:
    class Face : public IUnknown
    {
    public:
        explicit Face(T* owner) : mOwner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
        {
            return mOwner->NonDelegatingQueryInterface(iid, object);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return mOwner->NonDelegatingAddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return mOwner->NonDelegatingRelease(); }

    private:
        T* mOwner;
    };

    Face mFace;
};

} // namespace KVT

// Bases of the stand-in's framework parts that module objects aggregate: a non-delegating
// inner unknown that owns the part, and interfaces whose IUnknown goes to the outer object.
#pragma once

#include "platform/hostapi/ComRef.h"

#include <windows.h>
#include <unknwn.h>

#include <atomic>

namespace Host {

// Counts the live objects of a class, so that tests can see what leaked.
template <class T> class LiveCount
{
public:
    LiveCount() { ++sAlive; }
    LiveCount(const LiveCount&) { ++sAlive; }
    ~LiveCount() { --sAlive; }
    static int Alive() { return sAlive.load(); }

private:
    static inline std::atomic<int> sAlive{0};
};

// The face of its outer object that an aggregated part keeps, by the aggregation rules as a
// real host's parts follow them: asked for while the part is made (so the outer object must
// be whole by then) and kept without a reference, so that the two do not keep each other
// alive; when the part goes, the reference is taken again before the face is let go, while
// the outer object is in its own destruction. An outer object that is not whole then, or
// that runs its destruction a second time, fails here as it would in a real host.
class OuterFace
{
public:
    explicit OuterFace(IUnknown* outer)
    {
        // The query's reference goes again at once.
        ComRef<IUnknown> face;
        if (outer && SUCCEEDED(outer->QueryInterface(IID_IUnknown, face.OutVoid())))
            mFace = face.Get();
    }
    ~OuterFace()
    {
        if (mFace) {
            const ComRef<IUnknown> again(mFace);
        }
    }
    OuterFace(const OuterFace&) = delete;
    OuterFace& operator=(const OuterFace&) = delete;

    // The outer object's identity as it answered while the part was made.
    IUnknown* Get() const { return mFace; }

private:
    IUnknown* mFace = nullptr;
};

template <class... Interfaces> class Aggregated : public Interfaces...
{
public:
    // With a null outer the part is its own object.
    explicit Aggregated(IUnknown* outer) : mInner(*this), mOuter(outer ? outer : &mInner), mOuterFace(outer)
    {
    }
    Aggregated(const Aggregated&) = delete;
    Aggregated& operator=(const Aggregated&) = delete;
    virtual ~Aggregated() = default;

    // The inner unknown, with the creator's reference.
    IUnknown* Inner() { return &mInner; }
    IUnknown* Outer() const { return mOuter; }
    // What the outer object answered for IUnknown while this part was made.
    IUnknown* OuterWhenMade() const { return mOuterFace.Get(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return mOuter->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return mOuter->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mOuter->Release(); }

protected:
    // The part's own interfaces; a class answers more by overriding.
    virtual void* FindInterface(REFIID iid)
    {
        void* found = nullptr;
        ((found = (!found && iid == __uuidof(Interfaces)) ? static_cast<Interfaces*>(this) : found), ...);
        return found;
    }

private:
    class InnerUnknown : public IUnknown
    {
    public:
        explicit InnerUnknown(Aggregated& self) : mSelf(self) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
        {
            if (!object)
                return E_POINTER;
            *object = iid == IID_IUnknown ? static_cast<IUnknown*>(this) : mSelf.FindInterface(iid);
            if (!*object)
                return E_NOINTERFACE;
            static_cast<IUnknown*>(*object)->AddRef();
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return mRefs.fetch_add(1) + 1; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            const ULONG left = mRefs.fetch_sub(1) - 1;
            if (left == 0)
                delete &mSelf;
            return left;
        }

    private:
        Aggregated& mSelf;
        std::atomic<ULONG> mRefs{1};
    };

    InnerUnknown mInner;
    IUnknown* mOuter;
    OuterFace mOuterFace;
};

} // namespace Host

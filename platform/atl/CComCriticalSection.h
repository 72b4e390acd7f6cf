#pragma once
// Critical sections of the COM object layer: a plain one that the owner initialises and
// deletes, one that deletes itself when it was initialised, and one that lives for its scope.
#include <windows.h>

namespace ATL {

class CComCriticalSection
{
public:
    CComCriticalSection() noexcept : mSection{} {}
    CComCriticalSection(const CComCriticalSection&) = delete;
    CComCriticalSection& operator=(const CComCriticalSection&) = delete;

    HRESULT Init() noexcept
    {
        if (!InitializeCriticalSectionAndSpinCount(&mSection, 0))
            return HRESULT_FROM_WIN32(GetLastError());
        return S_OK;
    }
    HRESULT Term() noexcept
    {
        DeleteCriticalSection(&mSection);
        return S_OK;
    }
    HRESULT Lock() noexcept
    {
        EnterCriticalSection(&mSection);
        return S_OK;
    }
    HRESULT Unlock() noexcept
    {
        LeaveCriticalSection(&mSection);
        return S_OK;
    }
    CRITICAL_SECTION* Get() noexcept { return &mSection; }

private:
    CRITICAL_SECTION mSection;
};

// Remembers whether Init succeeded, so that Term (and the destructor) delete only a section
// that exists, and only once.
class CComAutoDeleteCriticalSection : public CComCriticalSection
{
public:
    CComAutoDeleteCriticalSection() noexcept = default;
    ~CComAutoDeleteCriticalSection() { Term(); }

    HRESULT Init() noexcept
    {
        if (mInitialized)
            return S_OK;
        HRESULT hr = CComCriticalSection::Init();
        mInitialized = SUCCEEDED(hr);
        return hr;
    }
    HRESULT Term() noexcept
    {
        if (mInitialized) {
            mInitialized = false;
            CComCriticalSection::Term();
        }
        return S_OK;
    }
    bool IsInitialized() const noexcept { return mInitialized; }

private:
    bool mInitialized = false;
};

// Initialised with the object and deleted with it.
class CComAutoCriticalSection : public CComCriticalSection
{
public:
    CComAutoCriticalSection() { InitializeCriticalSection(Get()); }
    ~CComAutoCriticalSection() { CComCriticalSection::Term(); }

private:
    HRESULT Init() noexcept;
    HRESULT Term() noexcept;
};

} // namespace ATL

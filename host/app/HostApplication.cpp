/*
 * Answers the modules' calls on the host application: caption, message boxes, help, properties,
 * printing and colours. Message boxes and help requests are first recorded, then passed to a
 * handler if one is installed, so a run without handlers can still be inspected through Messages
 * and HelpRequests. One mutex guards the caption, its flags, the records and the handlers; getters
 * return copies made under it.
 */
#include "host/app/HostApplication.h"

#include "host/app/PrintService.h"

#include <iterator>

namespace Host {

HostApplication::HostApplication()
{
    mProperties = ComRef<PropertyStore>::Adopt(new PropertyStore);
    SetVisible(true);
}

void HostApplication::SetCaptionFlags(long first, long second)
{
    // Both flags change under one lock, so GetCaptionFlags never returns one old and one new
    // value.
    std::lock_guard<std::mutex> hold(mLock);
    mCaptionFlags[0] = first;
    mCaptionFlags[1] = second;
}

void HostApplication::SetVisible(bool visible)
{
    mProperties->Set(kHostApplicationVisibleKey, visible);
}

void HostApplication::SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> hold(mLock);
    mMessageBoxHandler = std::move(handler);
}

void HostApplication::SetHelpHandler(HelpHandler handler)
{
    std::lock_guard<std::mutex> hold(mLock);
    mHelpHandler = std::move(handler);
}

std::wstring HostApplication::Caption() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mCaption;
}

std::vector<HostApplication::MessageRecord> HostApplication::Messages() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mMessages;
}

std::vector<HostApplication::HelpRecord> HostApplication::HelpRequests() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mHelpRequests;
}

HRESULT HostApplication::GetLanguageId(unsigned long* language)
{
    if (!language)
        return E_POINTER;
    *language = mLanguage;
    return S_OK;
}

HRESULT HostApplication::GetMainWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = mMainWindow;
    return S_OK;
}

HRESULT HostApplication::GetCaptionFlags(long* first, long* second)
{
    // Both pointers are checked before either is written, so a failed call leaves the caller's
    // values alone.
    if (!first || !second)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(mLock);
    *first = mCaptionFlags[0];
    *second = mCaptionFlags[1];
    return S_OK;
}

HRESULT HostApplication::SetCaption(long, const wchar_t* caption)
{
    std::lock_guard<std::mutex> hold(mLock);
    // A null caption clears the stored one; a wstring must not be assigned a null pointer.
    mCaption = caption ? caption : L"";
    return S_OK;
}

HRESULT HostApplication::ShowHelp(const wchar_t* context, const wchar_t* helpKey)
{
    // The help key is required, while a null context is taken as empty.
    if (!helpKey)
        return E_INVALIDARG;
    // The handler is copied under the lock and called after its release: it may take long or call
    // back into this object, and std::mutex is not recursive.
    HelpHandler handler;
    {
        std::lock_guard<std::mutex> hold(mLock);
        mHelpRequests.push_back(HelpRecord{context ? context : L"", helpKey});
        handler = mHelpHandler;
    }
    if (handler)
        handler(context ? context : L"", helpKey);
    return S_OK;
}

HRESULT HostApplication::MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption,
                                    unsigned int type, int* result)
{
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> hold(mLock);
        mMessages.push_back(MessageRecord{text ? text : L"", caption ? caption : L"", type});
        handler = mMessageBoxHandler;
    }
    // The handler gets the caller's pointers as they are, null included; only the record turns
    // null into empty text.
    const int answer = handler ? handler(owner, text, caption, type) : IDOK;
    if (result)
        *result = answer;
    return S_OK;
}

HRESULT HostApplication::GetPropertyStore(IHostPropertyStore** store)
{
    if (!store)
        return E_POINTER;
    return mProperties.CopyTo(store);
}

// The reference added here belongs to the caller, who must release it.
HRESULT HostApplication::GetPrintService(IUnknown** service)
{
    if (!service)
        return E_POINTER;
    *service = static_cast<IHostPrintService*>(&ThePrintService());
    (*service)->AddRef();
    return S_OK;
}

HRESULT HostApplication::GetColour(unsigned short index, COLORREF* colour)
{
    if (!colour)
        return E_POINTER;
    // The table has 16 entries: index 15 gives the last grey, 16 is refused and leaves the output
    // untouched.
    if (index >= std::size(kHostColours))
        return E_INVALIDARG;
    *colour = kHostColours[index];
    return S_OK;
}

} // namespace Host

// The stand-in host application object (class CLSID_HostApplication).
#pragma once

#include "host/app/PropertyStore.h"
#include "host/com/ComObject.h"
#include "platform/hostapi/IHostApplication.h"
#include "platform/hostapi/IHostViewHost.h"

#include "platform/hostapi/ComRef.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Host {

// The colours of the host's colour indexes: black, white, the primaries and their mixes, greys.
inline constexpr COLORREF kHostColours[] = {
    RGB(0, 0, 0),     RGB(255, 255, 255), RGB(255, 0, 0),     RGB(0, 128, 0),
    RGB(0, 0, 255),   RGB(255, 255, 0),   RGB(0, 255, 255),   RGB(255, 0, 255),
    RGB(128, 0, 0),   RGB(0, 255, 0),     RGB(0, 0, 128),     RGB(128, 128, 0),
    RGB(0, 128, 128), RGB(128, 0, 128),   RGB(128, 128, 128), RGB(192, 192, 192),
};

class HostApplication : public ComObject<IHostApplication, IHostViewHost>
{
public:
    struct MessageRecord
    {
        std::wstring text;
        std::wstring caption;
        unsigned int type;
    };
    struct HelpRecord
    {
        std::wstring context;
        std::wstring helpKey;
    };
    // Shows a message box and answers the button; see SetMessageBoxHandler.
    using MessageBoxHandler = std::function<int(HWND, const wchar_t*, const wchar_t*, unsigned int)>;
    // Shows help (context, help key); see SetHelpHandler.
    using HelpHandler = std::function<void(const std::wstring&, const std::wstring&)>;

    HostApplication();

    void SetLanguageId(unsigned long language) { mLanguage = language; }
    void SetMainWindow(HWND window) { mMainWindow = window; }
    void SetCaptionFlags(long first, long second);
    void SetVisible(bool visible);
    // By default no message box is shown: the call is recorded and answers IDOK, so that
    // nothing blocks a test or a command-line run. An interactive host installs a handler
    // that shows the box (for example one that calls MessageBoxW).
    void SetMessageBoxHandler(MessageBoxHandler handler);
    // Help requests are recorded; a host with a window also tells the user what was asked.
    void SetHelpHandler(HelpHandler handler);

    PropertyStore& Properties() { return *mProperties.Get(); }
    std::wstring Caption() const;
    std::vector<MessageRecord> Messages() const;
    std::vector<HelpRecord> HelpRequests() const;

    HRESULT STDMETHODCALLTYPE GetLanguageId(unsigned long* language) override;
    HRESULT STDMETHODCALLTYPE GetMainWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE GetCaptionFlags(long* first, long* second) override;
    HRESULT STDMETHODCALLTYPE SetCaption(long reserved, const wchar_t* caption) override;
    HRESULT STDMETHODCALLTYPE ShowHelp(const wchar_t* context, const wchar_t* helpKey) override;
    HRESULT STDMETHODCALLTYPE MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption,
                                         unsigned int type, int* result) override;
    HRESULT STDMETHODCALLTYPE GetPropertyStore(IHostPropertyStore** store) override;
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved18() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved19() override { return E_NOTIMPL; }
    // The stand-in's print service (ThePrintService).
    HRESULT STDMETHODCALLTYPE GetPrintService(IUnknown** service) override;

    // The view host: a host colour index is one of the 16 colours of kHostColours.
    HRESULT STDMETHODCALLTYPE GetColour(unsigned short index, COLORREF* colour) override;

private:
    mutable std::mutex mLock;
    unsigned long mLanguage = 0x0409;
    HWND mMainWindow = nullptr;
    long mCaptionFlags[2] = {0, 0};
    std::wstring mCaption;
    std::vector<MessageRecord> mMessages;
    std::vector<HelpRecord> mHelpRequests;
    MessageBoxHandler mMessageBoxHandler;
    HelpHandler mHelpHandler;
    ComRef<PropertyStore> mProperties;
};

} // namespace Host

#pragma once
// The application object of a process and the dictionary that finds it.
// A process has at most the one application that made itself known here;
// a host that makes none leaves GetApplication null.
#include "platform/owl/Module.h"

#include <windows.h>

namespace OWL {

class TApplication : public TModule
{
public:
    explicit TApplication(LPCWSTR name = nullptr, HINSTANCE instance = nullptr, LANGID langId = 0);
    ~TApplication() override;

    LANGID GetLangId() const { return mLangId; }
    void SetLangId(LANGID langId) { mLangId = langId; }

private:
    LANGID mLangId;
};

class TAppDictionary
{
public:
    // The application of a process; 0 is the calling process.
    TApplication* GetApplication(DWORD processId = 0) const;

    void Add(TApplication* app, DWORD processId = 0);
    void Remove(TApplication* app);
};

TAppDictionary& OWLGetAppDictionary();

// What the application's message loop does with a queued message before it translates and
// dispatches it: the window objects from the message's target window up through its parents
// are offered it (TWindow::PreProcessMsg) until one uses it up. True when one did; the loop
// then neither translates nor dispatches it. A window that fails is logged and passed over.
bool ProcessAppMsg(MSG& msg) noexcept;

} // namespace OWL

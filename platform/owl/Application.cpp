/*
 * Keeps one process-wide table from process id to application object, which TApplication enters on
 * construction and leaves on destruction, and offers queued messages to window objects. The table
 * holds plain pointers and owns none of them; a mutex guards each access.
 */
#include "platform/owl/Application.h"

#include "platform/owl/Window.h"

#include <map>
#include <mutex>

namespace OWL {

namespace {

struct Registry
{
    std::mutex lock;
    std::map<DWORD, TApplication*> apps;
};

Registry& GetRegistry()
{
    // Built on first use, at the latest while a TApplication is constructed, so a static
    // application is destroyed before the table and can still remove itself.
    static Registry registry;
    return registry;
}

DWORD Resolve(DWORD processId)
{
    return processId ? processId : ::GetCurrentProcessId();
}

} // namespace

TApplication::TApplication(LPCWSTR name, HINSTANCE instance, LANGID langId)
    : TModule(name, instance ? instance : ::GetModuleHandleW(nullptr)),
      mLangId(langId ? langId : ::GetUserDefaultUILanguage())
{
    OWLGetAppDictionary().Add(this);
}

TApplication::~TApplication()
{
    OWLGetAppDictionary().Remove(this);
}

TApplication* TAppDictionary::GetApplication(DWORD processId) const
{
    Registry& r = GetRegistry();
    std::lock_guard guard(r.lock);
    auto it = r.apps.find(Resolve(processId));
    return it == r.apps.end() ? nullptr : it->second;
}

void TAppDictionary::Add(TApplication* app, DWORD processId)
{
    Registry& r = GetRegistry();
    std::lock_guard guard(r.lock);
    r.apps[Resolve(processId)] = app;
}

void TAppDictionary::Remove(TApplication* app)
{
    Registry& r = GetRegistry();
    std::lock_guard guard(r.lock);
    // Matches by pointer, not id: an application that replaced this one under the same id stays.
    for (auto it = r.apps.begin(); it != r.apps.end();) {
        if (it->second == app)
            it = r.apps.erase(it);
        else
            ++it;
    }
}

TAppDictionary& OWLGetAppDictionary()
{
    static TAppDictionary dictionary;
    return dictionary;
}

bool ProcessAppMsg(MSG& msg) noexcept
{
    // GetParent also yields a popup's owner. A thread message has no window, so the answer is
    // false.
    for (HWND window = msg.hwnd; window; window = ::GetParent(window)) {
        TWindow* object = GetWindowPtr(window);
        if (!object)
            continue;
        try {
            if (object->PreProcessMsg(msg))
                return true;
        } catch (...) {
            // An exception leaving this noexcept function would end the process.
            LogHandlerFailure(msg.message, window);
        }
    }
    return false;
}

} // namespace OWL

/*
 * Keeps a pane's interactive objects, with their optional second faces under the same key, and
 * polls them in key order for notifications and the mouse cursor.
 */
#include "traceplot/InteractiveObjectContainer.h"

#include "base/XKVT.h"

#include <utility>

namespace DrevikDraw {

HRESULT InteractiveObjectContainer::AddObject(IInteractiveObject* object, int key, LONG)
{
    if (!object)
        return E_POINTER;
    return KVT::CallAtBoundary([&] {
        ComRef<IInteractiveObjectExtra> extra;
        // The result is not checked: an object without the second face leaves extra empty, and
        // only the main entry is made.
        object->QueryInterface(IID_IInteractiveObjectExtra, extra.OutVoid());
        // A new object goes after the objects of its key.
        mObjects.emplace(key, ComRef<IInteractiveObject>(object));
        if (extra)
            mExtraObjects.emplace(key, std::move(extra));
        return S_OK;
    });
}

HRESULT InteractiveObjectContainer::AddObjectTake(IInteractiveObject** object, int key, LONG value)
{
    if (!object)
        return E_POINTER;
    const HRESULT hr = AddObject(*object, key, value);
    // The container holds its own reference now: the caller's, handed over, goes with this owner.
    if (SUCCEEDED(hr)) {
        // The adopted reference is released at the end of this block; after a failure the caller
        // keeps both pointer and reference.
        const auto handed = ComRef<IInteractiveObject>::Adopt(*object);
        *object = nullptr;
    }
    return hr;
}

bool InteractiveObjectContainer::NotifyObjects(WPARAM a, LPARAM b) const
{
    bool any = false;
    // The |= does not short-circuit, so an earlier true never stops later objects from being told.
    ForEachObject([&](IInteractiveObject* object) { any |= object->OnNotify(a, b); });
    return any;
}

bool InteractiveObjectContainer::SetCursorByObjects(HWND window, UINT hitTest, UINT message) const
{
    bool set = false;
    for (const auto& [key, object] : mObjects) {
        // Reset per object, and read only after a true answer: an object that answers false cannot
        // end the search.
        bool keepAsking = false;
        if (object->OnSetCursor(window, hitTest, message, &keepAsking)) {
            set = true;
            if (!keepAsking)
                break;
        }
    }
    return set;
}

} // namespace DrevikDraw

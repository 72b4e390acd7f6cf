// The interactive objects of a data pane, ordered by key (their layer) and, for equal keys, in
// the order they were added. The pane passes them its mouse, paint, layout and sampling
// events; an object that does not allow others keeps the captured kinds to its group.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "traceplot/InteractiveObject.h"

#include <map>

namespace DrevikDraw {

class InteractiveObjectContainer
{
public:
    InteractiveObjectContainer() = default;
    InteractiveObjectContainer(const InteractiveObjectContainer&) = delete;
    InteractiveObjectContainer& operator=(const InteractiveObjectContainer&) = delete;
    virtual ~InteractiveObjectContainer() = default;

    // Holds the object with a reference of its own (and its second face, when it has one).
    virtual HRESULT AddObject(IInteractiveObject* object, int key, LONG value);
    // Takes over the caller's reference and clears the caller's pointer.
    virtual HRESULT AddObjectTake(IInteractiveObject** object, int key, LONG value);

    size_t GetObjectCount() const { return mObjects.size(); }

    // Every object, in order.
    template <class F> void ForEachObject(F&& call) const
    {
        for (const auto& [key, object] : mObjects)
            call(object.Get());
    }
    // The objects that a captured kind reaches: the group of the first object that does not
    // allow others, or every object when none captures.
    template <class F> void ForEachCaptured(int kind, F&& call) const
    {
        IInteractiveObject* capturing = nullptr;
        for (const auto& [key, object] : mObjects)
            if (!object->AllowsOthers(kind)) {
                capturing = object.Get();
                break;
            }
        const int group = capturing ? capturing->GetGroup() : 0;
        for (const auto& [key, object] : mObjects)
            if (!capturing || object.Get() == capturing || object->GetGroup() == group)
                call(object.Get());
    }
    // True when any object answered true (every object is asked).
    bool NotifyObjects(WPARAM a, LPARAM b) const;
    // The cursor rule: true when an object set the cursor.
    bool SetCursorByObjects(HWND window, UINT hitTest, UINT message) const;

private:
    std::multimap<int, ComRef<IInteractiveObject>> mObjects;
    std::multimap<int, ComRef<IInteractiveObjectExtra>> mExtraObjects;
};

} // namespace DrevikDraw

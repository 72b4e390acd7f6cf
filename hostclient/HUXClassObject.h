// A node of the module's list of static class objects: constructing one pushes it onto the
// head of the list, so that registration can hand every class object to the framework.
#pragma once

#include "platform/hostapi/IHUXClassObject.h"

class HUXClassObject
{
public:
    HUXClassObject();
    HUXClassObject(const HUXClassObject&) = delete;
    HUXClassObject& operator=(const HUXClassObject&) = delete;

    // The class object to register.
    virtual IHUXClassObject* GetClassObject() = 0;

    HUXClassObject* GetNext() const { return mNext; }
    // Head of the list: the node constructed last.
    static HUXClassObject* GetHead();

protected:
    // Leaves the list, so that a node that dies before the module does is never registered.
    virtual ~HUXClassObject();

private:
    HUXClassObject* mNext = nullptr;
};

#include "hostclient/HUXClassObject.h"

namespace {
// Constant-initialised, so that static class objects of any file may push themselves.
HUXClassObject* gHead = nullptr;
} // namespace

HUXClassObject::HUXClassObject() : mNext(gHead)
{
    gHead = this;
}

HUXClassObject::~HUXClassObject()
{
    for (HUXClassObject** link = &gHead; *link; link = &(*link)->mNext) {
        if (*link == this) {
            *link = mNext;
            break;
        }
    }
}

HUXClassObject* HUXClassObject::GetHead()
{
    return gHead;
}

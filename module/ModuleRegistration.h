// What the module hands to the host framework: its static lists of class objects and
// message classes, built in a fixed order, and their registration in the framework's order.
#pragma once

#include <windows.h>

namespace NorvexModule {

// Builds the class-object and message-class lists in their fixed order. Runs once, from
// this file's static initialiser; later calls do nothing.
void BuildStaticLists();

// Registers every class with the framework, each step fetching the registry anew through
// its accessor: the class-object list from its head, then the message-class list from its
// head, then the nine self-checks with the host's test registry. A refused registration
// does not stop the following ones; an accessor that cannot reach the framework at all ends
// the registration with its error (the user has been told once). S_OK, or that error.
HRESULT RegisterClassObjects();

} // namespace NorvexModule

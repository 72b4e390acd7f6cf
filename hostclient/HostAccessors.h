// The module's root objects in the host: one cached accessor each.
#pragma once

#include "hostclient/COMClassObjectAccessor.h"
#include "platform/hostapi/FrameworkIds.h"
#include "platform/hostapi/IHostApplication.h"
#include "platform/hostapi/IMessageDispatcher.h"
#include "platform/hostapi/IMessageFactory.h"
#include "platform/hostapi/IMessageService.h"
#include "platform/hostapi/IObjectFactory.h"
#include "platform/hostapi/IObserverRegistry.h"
#include "platform/hostapi/IPropertyKeyService.h"
#include "platform/hostapi/ITypeRegistry.h"
#include "platform/hostapi/IUnitTestRegistry.h"

using ObjectFactoryAccessor = COMClassObjectAccessor<IObjectFactory, &CLSID_HUXFrameWork>;
using MessageFactoryAccessor = COMClassObjectAccessor<IMessageFactory, &CLSID_HUXFrameWork>;
using MessageDispatcherAccessor = COMClassObjectAccessor<IMessageDispatcher, &CLSID_HUXFrameWork>;
using ObserverRegistryAccessor = COMClassObjectAccessor<IObserverRegistry, &CLSID_HUXFrameWork>;
using TypeRegistryAccessor = COMClassObjectAccessor<ITypeRegistry, &CLSID_HUXFrameWork>;
using HostAppAccessor = COMClassObjectAccessor<IHostApplication, &CLSID_HostApplication>;
using UnitTestRegistryAccessor = COMClassObjectAccessor<IUnitTestRegistry, &CLSID_UnitTestRegistry>;

// The observer registry, or null when the framework cannot be reached.
inline IObserverRegistry* ObserverRegistryOrNull() noexcept
{
    // Get may throw when the framework is out of reach. The catch turns that into null, so callers
    // have a single case to test. It is also needed because the function is noexcept: an exception
    // that got out would end the process, and HUXSubject's destructor relies on this call.
    try {
        // The pointer is lent, not handed over: HUXSubject uses it for one call and does not
        // release it. A null from Get passes through unchanged.
        return ObserverRegistryAccessor::Get();
    } catch (...) {
        return nullptr;
    }
}

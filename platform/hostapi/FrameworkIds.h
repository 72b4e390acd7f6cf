// Class ids of the host's root objects and the fixed ids under which the framework's
// object factory hands out its services.
#pragma once

#include <windows.h>

// {986D0053-0CD9-453E-9381-A05F05C45BD5}: the framework library's class object.
inline constexpr CLSID CLSID_HUXFrameWork = {
    0x986D0053, 0x0CD9, 0x453E, {0x93, 0x81, 0xA0, 0x5F, 0x05, 0xC4, 0x5B, 0xD5}};
// {2EC3BB83-1483-46CA-9882-D6C176D731A6}: the host application object.
inline constexpr CLSID CLSID_HostApplication = {
    0x2EC3BB83, 0x1483, 0x46CA, {0x98, 0x82, 0xD6, 0xC1, 0x76, 0xD7, 0x31, 0xA6}};
// {8DADC5FA-AEAF-4497-BC53-27D211257585}: the host's self-check registry.
inline constexpr CLSID CLSID_UnitTestRegistry = {
    0x8DADC5FA, 0xAEAF, 0x4497, {0xBC, 0x53, 0x27, 0xD2, 0x11, 0x25, 0x75, 0x85}};

// File name of the framework library, looked for beside the host executable.
inline constexpr const wchar_t* kFrameworkLibraryName = L"Hux.dll";

// Fixed service ids of IObjectFactory::GetObject. Fixed ids have the top bit set; type ids
// (type index << 16 | n) never do, because type indices stay below 0x8000.
enum FrameworkServiceId : unsigned long {
    kServiceMessage = 0x80000007,             // IMessageService
    kServicePropertyKey = 0x8000000A,         // IPropertyKeyService
    kServiceGenericClassObject = 0x8000000F,  // IGenericClassObject part of view classes
    kServiceDocumentSiteFactory = 0x80000011, // IDocumentSiteFactory
    kServiceDocClassSiteFactory = 0x80000012, // IDocClassSiteFactory
    kServiceCommandFactory = 0x80000013,      // IHUXCommandFactory
    kServiceCommandListFactory = 0x80000014,  // IHUXCommandListFactory
};

// The framework's observer event that a host document is ready (fixed, no type index); its
// payload is three 32-bit values.
inline constexpr unsigned long kFrameworkDocumentReadyEvent = 0x80000000UL;

// The framework's command objects (menu and toolbar entries), their list, and the
// factories that make them. Accelerators are key | modifiers << 16.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

struct IHUXCommandHandler;

struct IHUXCommand : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetCommandNumber(unsigned long* number) = 0;    // 3
    virtual HRESULT STDMETHODCALLTYPE SetAccelerator(unsigned long accelerator) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE GetAccelerator(unsigned long* accelerator) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE IsSeparator() = 0;                              // 6, S_OK or S_FALSE
    // Slot 7: the menu path the command was made with (a separator: its text).
    virtual HRESULT STDMETHODCALLTYPE GetMenuPath(BSTR* path) = 0;
    // Slot 8: the accelerator the command proposes itself (0 for none).
    virtual HRESULT STDMETHODCALLTYPE GetDefaultAccelerator(unsigned long* accelerator) = 0;
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IHUXCommand, 0x2F0C5B7E, 0x8D14, 0x4A6B, 0x9E, 0x37, 0x50, 0xC1, 0x6A, 0x2B, 0x84, 0xD3)

// The key binding of a command's toolbar and menu entries.
struct IHUXCommandKeyBinding : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetKeyBinding(unsigned long* accelerator) = 0;                    // 3
    virtual HRESULT STDMETHODCALLTYPE SetKeyBinding(IUnknown* reserved, unsigned long accelerator) = 0; // 4
};
NORVEX_HOSTAPI_IID(IHUXCommandKeyBinding, 0x9063D8AD, 0x38F0, 0x43FD, 0xA9, 0xDE, 0x7B, 0x6B, 0x05, 0x8B,
                   0xBD, 0x60)

// The name under which scripts reach a command.
struct IHUXNamedCommand : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetCommandName(IKVTString* name) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE GetCommandName(BSTR* name) = 0;       // 4
};
NORVEX_HOSTAPI_IID(IHUXNamedCommand, 0xFAC87FC6, 0x6D59, 0x4FDD, 0x99, 0x75, 0xC2, 0x53, 0x74, 0x37, 0xBA,
                   0x1C)

struct IHUXCommandList : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE AddCommand(IHUXCommand* command) = 0;                  // 3
    virtual HRESULT STDMETHODCALLTYPE GetCount(unsigned long* count) = 0;                    // 4
    virtual HRESULT STDMETHODCALLTYPE GetAt(unsigned long index, IHUXCommand** command) = 0; // 5
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IHUXCommandList, 0x7B41D2C8, 0x3E65, 0x4F0A, 0x8C, 0x19, 0xA2, 0x5D, 0x74, 0xE0, 0x1B,
                   0x96)

struct IHUXCommandFactory : public IUnknown
{
    // Slot 3: a toolbar group entry: its title, group text, flags and a value of the host's.
    virtual HRESULT STDMETHODCALLTYPE CreateEntry(IKVTString* title, IKVTString* group, unsigned long flags,
                                                  unsigned long value, IHUXCommand** command) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    // Slot 7: a separator: a plain one when separatorText is "-", or one inside the menu
    // that menuPath names ("Norvex|-"). kind is 2.
    virtual HRESULT STDMETHODCALLTYPE CreateSeparator(unsigned long number, IKVTString* menuPath,
                                                      IKVTString* separatorText, HINSTANCE module,
                                                      unsigned long resourceId, unsigned long imageId,
                                                      IKVTString* group, IKVTString* key, unsigned long flags,
                                                      unsigned long kind, IHUXCommand** command) = 0;
    // Slot 8: a command; its texts are the module's string resources from resourceId on.
    virtual HRESULT STDMETHODCALLTYPE CreateCommand(unsigned long number, HINSTANCE module,
                                                    unsigned long resourceId, IKVTString* menuPath,
                                                    unsigned long imageId, IKVTString* group, IKVTString* key,
                                                    unsigned long flags, unsigned long reserved1,
                                                    unsigned long reserved2, IHUXCommand** command) = 0;
};
NORVEX_HOSTAPI_IID(IHUXCommandFactory, 0xAB6D8A2F, 0xF3AF, 0x45CD, 0x9C, 0x75, 0xA1, 0x6C, 0x78, 0xE8, 0x3E,
                   0xB3)

struct IHUXCommandListFactory : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    // Slot 7: the command list of a class, whose commands go to handler.
    virtual HRESULT STDMETHODCALLTYPE CreateCommandList(const GUID* classGuid, IHUXCommandHandler* handler,
                                                        ULONG_PTR hostValue, IHUXCommandList** list) = 0;
};
NORVEX_HOSTAPI_IID(IHUXCommandListFactory, 0x681DEBF8, 0x7BA0, 0x4AB6, 0x8F, 0x5B, 0x8F, 0x9C, 0x67, 0xBD,
                   0xA0, 0x72)

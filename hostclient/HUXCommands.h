// Command objects and menu entries of document and view classes, made through the
// framework's command factory and kept in the framework's command list.
#pragma once

#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHUXCommand.h"
#include "platform/hostapi/IHUXCommandHandler.h"

#include <cstdint>

// What a command is made from. The accelerator has the key in its low 32 bits and the
// modifiers in its high 32 bits (0: take the command's own proposal).
struct HUXCommandRecord
{
    unsigned long commandNumber = 0;
    HINSTANCE module = nullptr;
    unsigned long resourceId = 0; // menu text; the next two string ids: status text and short name
    KVT::String menuPath;         // "Menu|Item"; the module's own top-level entry is "Norvex^EXTENSION|"
    std::uint64_t accelerator = 0;
    unsigned long flags = 0;
    unsigned long imageId = 0;
    KVT::String group;
    KVT::String key;
    KVT::String commandName;
};

// The command list of a class and whether it holds a command with an accelerator.
struct HUXCommandListField
{
    bool hasAccelerators = false;
    ComRef<IHUXCommandList> list;
};

// The framework's command list for a class; empty when the factory is missing.
HUXCommandListField CreateCommandList(const GUID& classGuid, IHUXCommandHandler* handler,
                                      ULONG_PTR hostValue);
// A separator: "-" makes a plain one, a path such as "Norvex|-" one inside that menu.
// The out command stays null when the factory fails.
void CreateSeparatorOrNamedCommand(IHUXCommand** command, const KVT::String& text);
void CreateCommand(IHUXCommand** command, const HUXCommandRecord& record);
// A toolbar group entry with its title, group text, flags and the host's value.
void CreateGroupEntry(IHUXCommand** command, const KVT::String& title, const KVT::String& group,
                      unsigned long flags, unsigned long value);
// Command number 0, flags 2, no image, group, key or name.
void CreateCommand(IHUXCommand** command, HINSTANCE module, unsigned long resourceId,
                   const KVT::String& path);
// This module's own instance, flags 2, no image, group, key or name.
void CreateCommand(IHUXCommand** command, unsigned long commandNumber, unsigned long resourceId,
                   const KVT::String& path);
// Appends the command to the list; a command that proposes an accelerator marks the field.
void AddCommandToList(HUXCommandListField& field, IHUXCommand* command);

// The instance handle of the module these helpers are linked into.
HINSTANCE GetThisModuleInstance();

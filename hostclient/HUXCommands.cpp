/*
 * Builds host commands and separators through the framework's command factory and gathers them in
 * a command list made by a second factory. The short CreateCommand overloads fill a
 * HUXCommandRecord and pass it to the full one, which makes the command and then sets its
 * accelerator, key binding and name. An unreachable factory is not reported: the out pointer stays
 * null or the list empty, and AddCommandToList ignores both.
 */
#include "hostclient/HUXCommands.h"

#include "hostclient/FrameworkServiceAccessor.h"
#include "platform/hostapi/FrameworkIds.h"

using CommandFactoryAccessor = FrameworkServiceAccessor<IHUXCommandFactory, kServiceCommandFactory>;
using CommandListFactoryAccessor =
    FrameworkServiceAccessor<IHUXCommandListFactory, kServiceCommandListFactory>;

namespace {

// Accessors may throw when the framework cannot be bootstrapped; commands then stay unmade.
template <class Accessor> auto* Service() noexcept
{
    try {
        return Accessor::Get();
    } catch (...) {
        // The cast gives both returns the same pointer type, which the deduced return type
        // requires.
        return static_cast<decltype(Accessor::Get())>(nullptr);
    }
}

IKVTString* TextOrNull(const KVT::String& text)
{
    // Optional texts reach the factory as null when empty, not as an empty string object.
    return text.IsEmpty() ? nullptr : text.GetInterface();
}

} // namespace

HINSTANCE GetThisModuleInstance()
{
    HMODULE module = nullptr;
    // The address of this function identifies the module, so inside a DLL the result is that DLL
    // and not the host executable. The reference count is left unchanged, so the handle must not
    // be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&GetThisModuleInstance), &module);
    return module;
}

HUXCommandListField CreateCommandList(const GUID& classGuid, IHUXCommandHandler* handler, ULONG_PTR hostValue)
{
    HUXCommandListField field;
    if (IHUXCommandListFactory* factory = Service<CommandListFactoryAccessor>())
        factory->CreateCommandList(&classGuid, handler, hostValue, field.list.Out());
    return field;
}

void CreateSeparatorOrNamedCommand(IHUXCommand** command, const KVT::String& text)
{
    if (!command)
        return;
    *command = nullptr;
    IHUXCommandFactory* factory = Service<CommandFactoryAccessor>();
    if (!factory)
        return;
    // Only the exact text "-" goes into the third argument; other text, such as "Norvex|-", goes
    // into the second. The unused one of the two is null.
    const bool plain = text == L"-";
    factory->CreateSeparator(0, plain ? nullptr : text.GetInterface(), plain ? text.GetInterface() : nullptr,
                             nullptr, 0, 0, nullptr, nullptr, 0, 2, command);
}

void CreateGroupEntry(IHUXCommand** command, const KVT::String& title, const KVT::String& group,
                      unsigned long flags, unsigned long value)
{
    if (!command)
        return;
    *command = nullptr;
    if (IHUXCommandFactory* factory = Service<CommandFactoryAccessor>())
        factory->CreateEntry(title.GetInterface(), TextOrNull(group), flags, value, command);
}

void CreateCommand(IHUXCommand** command, const HUXCommandRecord& record)
{
    if (!command)
        return;
    *command = nullptr;
    IHUXCommandFactory* factory = Service<CommandFactoryAccessor>();
    if (!factory)
        return;
    factory->CreateCommand(record.commandNumber, record.module, record.resourceId,
                           record.menuPath.GetInterface(), record.imageId, TextOrNull(record.group),
                           TextOrNull(record.key), record.flags, 0, 0, command);
    // Success is judged by the pointer and not by the factory's result code; without an object
    // there is nothing to configure.
    IHUXCommand* made = *command;
    if (!made)
        return;

    // An accelerator of 0x0000000200000041 splits into key 0x41 and modifiers 2, which are packed
    // below as 0x20041.
    unsigned long key = static_cast<std::uint32_t>(record.accelerator); // the low half
    unsigned long modifiers = static_cast<unsigned long>(record.accelerator >> 32);
    if (record.accelerator == 0) {
        unsigned long proposed = 0;
        // The proposal is already packed, with the key in the low 16 bits and the modifiers above.
        // If there is none, both parts stay 0 and an accelerator of 0 is set.
        if (SUCCEEDED(made->GetDefaultAccelerator(&proposed)) && proposed != 0) {
            key = proposed & 0xFFFF;
            modifiers = proposed >> 16;
        }
    }
    const unsigned long accelerator = key | modifiers << 16;
    made->SetAccelerator(accelerator);

    ComRef<IHUXCommandKeyBinding> binding;
    if (SUCCEEDED(made->QueryInterface(IID_IHUXCommandKeyBinding, binding.OutVoid())) && binding)
        binding->SetKeyBinding(nullptr, accelerator);
    ComRef<IHUXNamedCommand> named;
    if (SUCCEEDED(made->QueryInterface(IID_IHUXNamedCommand, named.OutVoid())) && named)
        named->SetCommandName(record.commandName.GetInterface());
}

void CreateCommand(IHUXCommand** command, HINSTANCE module, unsigned long resourceId, const KVT::String& path)
{
    HUXCommandRecord record;
    record.module = module;
    record.resourceId = resourceId;
    record.menuPath = path;
    record.flags = 2;
    CreateCommand(command, record);
}

void CreateCommand(IHUXCommand** command, unsigned long commandNumber, unsigned long resourceId,
                   const KVT::String& path)
{
    HUXCommandRecord record;
    record.commandNumber = commandNumber;
    record.module = GetThisModuleInstance();
    record.resourceId = resourceId;
    record.menuPath = path;
    record.flags = 2;
    CreateCommand(command, record);
}

void AddCommandToList(HUXCommandListField& field, IHUXCommand* command)
{
    if (!field.list || !command)
        return;
    field.list->AddCommand(command);
    // The flag is only ever set here, so a later command without an accelerator does not clear it.
    unsigned long accelerator = 0;
    if (SUCCEEDED(command->GetDefaultAccelerator(&accelerator)) && accelerator != 0)
        field.hasAccelerators = true;
}

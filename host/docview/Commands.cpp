/*
 * Implements commands, the lists that hold them, the factories that make both, and the state
 * object of a query. A Create call copies its arguments into a description, and Make wraps that in
 * a Command which the factory and the caller then share. The caller can add it to a list, which
 * takes a further reference. Getters check the out pointer first and answer E_POINTER for null.
 */
#include "host/docview/Commands.h"

#include "base/String.h"

namespace Host {

namespace {

// The caller owns the BSTR and frees it. An empty text goes out as a null BSTR, which by COM
// convention means the same as an empty string.
HRESULT ReturnText(const std::wstring& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
}

} // namespace

HRESULT Command::GetCommandNumber(unsigned long* number)
{
    if (!number)
        return E_POINTER;
    *number = mDescription.number;
    return S_OK;
}

HRESULT Command::SetAccelerator(unsigned long accelerator)
{
    mAccelerator = accelerator;
    return S_OK;
}

HRESULT Command::GetAccelerator(unsigned long* accelerator)
{
    if (!accelerator)
        return E_POINTER;
    *accelerator = mAccelerator;
    return S_OK;
}

HRESULT Command::GetMenuPath(BSTR* path)
{
    // A separator without a menu path answers with its separator text; with path "A" and text "B"
    // the answer is "A".
    return ReturnText(mDescription.separator && mDescription.menuPath.empty() ? mDescription.separatorText
                                                                              : mDescription.menuPath,
                      path);
}

HRESULT Command::GetDefaultAccelerator(unsigned long* accelerator)
{
    if (!accelerator)
        return E_POINTER;
    *accelerator = mDescription.defaultAccelerator;
    return S_OK;
}

HRESULT Command::GetKeyBinding(unsigned long* accelerator)
{
    if (!accelerator)
        return E_POINTER;
    *accelerator = mKeyBinding;
    return S_OK;
}

HRESULT Command::SetKeyBinding(IUnknown*, unsigned long accelerator)
{
    mKeyBinding = accelerator;
    // The flag tells a binding set to 0 from one that was never set.
    mKeyBindingSet = true;
    return S_OK;
}

HRESULT Command::SetCommandName(IKVTString* name)
{
    mName = TextOf(name);
    return S_OK;
}

HRESULT Command::GetCommandName(BSTR* name)
{
    return ReturnText(mName, name);
}

Command* CommandList::At(std::size_t i) const
{
    // The result is borrowed from the list. It is null past the end, and also for a command that
    // some other class implements.
    return i < mCommands.size() ? dynamic_cast<Command*>(mCommands[i].Get()) : nullptr;
}

HRESULT CommandList::AddCommand(IHUXCommand* command)
{
    if (!command)
        return E_POINTER;
    // The list takes its own reference; adding the same command twice gives two entries.
    mCommands.emplace_back(command);
    return S_OK;
}

HRESULT CommandList::GetCount(unsigned long* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<unsigned long>(mCommands.size());
    return S_OK;
}

HRESULT CommandList::GetAt(unsigned long index, IHUXCommand** command)
{
    if (!command)
        return E_POINTER;
    *command = nullptr;
    // Valid indices run from 0 to the count less one; for others the caller finds the null stored
    // above.
    if (index >= mCommands.size())
        return E_INVALIDARG;
    return mCommands[index].CopyTo(command);
}

void CommandFactory::SetDefaultAccelerator(unsigned long resourceId, unsigned long accelerator)
{
    // A second call for the same id replaces the value. Commands already made keep theirs, since
    // CreateCommand copies it.
    mDefaults[resourceId] = accelerator;
}

HRESULT CommandFactory::CreateSeparator(unsigned long number, IKVTString* menuPath, IKVTString* separatorText,
                                        HINSTANCE module, unsigned long resourceId, unsigned long imageId,
                                        IKVTString* group, IKVTString* key, unsigned long flags,
                                        unsigned long kind, IHUXCommand** command)
{
    if (!command)
        return E_POINTER;
    Command::Description d;
    d.number = number;
    d.module = module;
    d.resourceId = resourceId;
    d.menuPath = TextOf(menuPath);
    d.separatorText = TextOf(separatorText);
    d.imageId = imageId;
    d.group = TextOf(group);
    d.key = TextOf(key);
    d.flags = flags;
    d.kind = kind;
    // This flag makes IsSeparator answer S_OK and lets GetMenuPath fall back to the separator
    // text.
    d.separator = true;
    return Make(std::move(d), command);
}

HRESULT CommandFactory::CreateCommand(unsigned long number, HINSTANCE module, unsigned long resourceId,
                                      IKVTString* menuPath, unsigned long imageId, IKVTString* group,
                                      IKVTString* key, unsigned long flags, unsigned long, unsigned long,
                                      IHUXCommand** command)
{
    if (!command)
        return E_POINTER;
    Command::Description d;
    d.number = number;
    d.module = module;
    d.resourceId = resourceId;
    d.menuPath = TextOf(menuPath);
    d.imageId = imageId;
    d.group = TextOf(group);
    d.key = TextOf(key);
    d.flags = flags;
    // find, unlike the index operator, adds no entry for an unknown id; such a command keeps the
    // default accelerator 0.
    if (auto found = mDefaults.find(resourceId); found != mDefaults.end())
        d.defaultAccelerator = found->second;
    return Make(std::move(d), command);
}

HRESULT CommandFactory::CreateEntry(IKVTString* title, IKVTString* group, unsigned long flags,
                                    unsigned long value, IHUXCommand** command)
{
    if (!command)
        return E_POINTER;
    Command::Description d;
    // An entry has no number, module or resource id; those fields keep their zero defaults.
    d.entry = true;
    d.title = TextOf(title);
    d.group = TextOf(group);
    d.flags = flags;
    d.value = value;
    return Make(std::move(d), command);
}

HRESULT CommandFactory::Make(Command::Description description, IHUXCommand** command)
{
    // Adopt takes over the reference that the new object starts with. The copy in mMade adds a
    // second, and Detach passes the first to the caller, so each side releases its own.
    auto made = ComRef<Command>::Adopt(new Command(std::move(description)));
    mMade.push_back(made);
    *command = made.Detach();
    return S_OK;
}

HRESULT CommandListFactory::CreateCommandList(const GUID* classGuid, IHUXCommandHandler* handler,
                                              ULONG_PTR hostValue, IHUXCommandList** list)
{
    if (!list)
        return E_POINTER;
    *list = nullptr;
    if (!classGuid)
        return E_INVALIDARG;
    // The creator's reference goes to the caller; sLast adds none, so the list lives only as long
    // as others hold it.
    auto* made = new CommandList(*classGuid, handler, hostValue);
    sLast = made;
    *list = made;
    return S_OK;
}

HRESULT CommandState::SetText(IAutoKVTString* text)
{
    mText = TextOf(text);
    mTextSet = true;
    return S_OK;
}

HRESULT CommandState::SetCheck(unsigned long value, unsigned long mask)
{
    // Only bits in the mask change: with 0101 stored, value 0010 and mask 0011 keep 0100 and give
    // 0110. Value bits outside the mask are dropped.
    mCheck = (mCheck & ~mask) | (value & mask);
    mCheckSet = true;
    return S_OK;
}

HRESULT CommandState::SetEnabled(VARIANT_BOOL enabled)
{
    mEnabled = enabled;
    mEnabledSet = true;
    return S_OK;
}

} // namespace Host

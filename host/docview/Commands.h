// The framework's command objects, command lists, their factories, and the state object
// that a command's state query fills in.
#pragma once

#include "host/com/ComObject.h"
#include "host/com/KVTText.h"
#include "host/docview/Aggregated.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHUXCommand.h"
#include "platform/hostapi/IHUXCommandHandler.h"
#include "platform/hostapi/IHUXCommandState.h"

#include <map>
#include <string>
#include <vector>

namespace Host {

// A command as the factory made it. Its description stays as it was at creation, while the
// accelerator, key binding and name can be changed later through the three interfaces. LiveCount
// lets a test check that each reference was released.
class Command : public ComObject<IHUXCommand, IHUXCommandKeyBinding, IHUXNamedCommand>,
                public LiveCount<Command>
{
public:
    // What the factory was told about a command. Each kind of Create call fills only its own
    // fields, so the defaults here are what the getters return for the others.
    struct Description
    {
        unsigned long number = 0;
        HINSTANCE module = nullptr;
        unsigned long resourceId = 0;
        std::wstring menuPath;
        std::wstring separatorText;
        unsigned long imageId = 0;
        std::wstring group;
        std::wstring key;
        unsigned long flags = 0;
        // Filled for separators only; commands and entries keep 0.
        unsigned long kind = 0;
        bool separator = false;
        // Copied from the factory's table when a plain command is made; separators and entries
        // keep 0.
        unsigned long defaultAccelerator = 0;
        // A group entry: its title and value.
        bool entry = false;
        std::wstring title;
        unsigned long value = 0;
    };

    // Taken by value and moved, so a caller that moves its description in copies no strings.
    explicit Command(Description description) : mDescription(std::move(description)) {}

    const Description& Describe() const { return mDescription; }
    unsigned long KeyBinding() const { return mKeyBinding; }
    // Needed because KeyBinding returns 0 both for an unset binding and for one set to 0.
    bool KeyBindingSet() const { return mKeyBindingSet; }
    const std::wstring& Name() const { return mName; }

    HRESULT STDMETHODCALLTYPE GetCommandNumber(unsigned long* number) override;
    HRESULT STDMETHODCALLTYPE SetAccelerator(unsigned long accelerator) override;
    HRESULT STDMETHODCALLTYPE GetAccelerator(unsigned long* accelerator) override;
    // S_FALSE is a success code, so a caller must compare with S_OK; SUCCEEDED would be true for
    // both answers.
    HRESULT STDMETHODCALLTYPE IsSeparator() override { return mDescription.separator ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetMenuPath(BSTR* path) override;
    HRESULT STDMETHODCALLTYPE GetDefaultAccelerator(unsigned long* accelerator) override;

    HRESULT STDMETHODCALLTYPE GetKeyBinding(unsigned long* accelerator) override;
    HRESULT STDMETHODCALLTYPE SetKeyBinding(IUnknown* reserved, unsigned long accelerator) override;

    HRESULT STDMETHODCALLTYPE SetCommandName(IKVTString* name) override;
    HRESULT STDMETHODCALLTYPE GetCommandName(BSTR* name) override;

private:
    Description mDescription;
    // Independent of the default accelerator and of the key binding: setting one of them leaves
    // the others as they are.
    unsigned long mAccelerator = 0;
    unsigned long mKeyBinding = 0;
    bool mKeyBindingSet = false;
    std::wstring mName;
};

// An ordered list of commands, together with the class id, handler and host value it was created
// with. It holds a reference to each command but none to the handler, so the handler must outlive
// any use of Handler().
class CommandList : public ComObject<IHUXCommandList>, public LiveCount<CommandList>
{
public:
    CommandList(const GUID& classGuid, IHUXCommandHandler* handler, ULONG_PTR hostValue)
        : mClassGuid(classGuid), mHandler(handler), mHostValue(hostValue)
    {
    }

    const GUID& ClassGuid() const { return mClassGuid; }
    // The handler is the list's owner; the list keeps it without a reference.
    IHUXCommandHandler* Handler() const { return mHandler; }
    ULONG_PTR HostValue() const { return mHostValue; }
    // For callers inside the host: gives the implementation object without a reference, or null
    // when the index is out of range or the command is not a Command. GetAt is the COM counterpart
    // and reports a bad index as an error.
    Command* At(std::size_t i) const;
    std::size_t Count() const { return mCommands.size(); }

    HRESULT STDMETHODCALLTYPE AddCommand(IHUXCommand* command) override;
    HRESULT STDMETHODCALLTYPE GetCount(unsigned long* count) override;
    HRESULT STDMETHODCALLTYPE GetAt(unsigned long index, IHUXCommand** command) override;

private:
    GUID mClassGuid;
    IHUXCommandHandler* mHandler;
    ULONG_PTR mHostValue;
    // The position is the order of AddCommand calls; there is no removal, so an index stays valid
    // for the life of the list.
    std::vector<ComRef<IHUXCommand>> mCommands;
};

// Makes commands, separators and group entries and keeps a reference to each, so that they can be
// inspected after the caller has let go of them. Default accelerators must be set before the
// command is created, because they are copied at that point.
class CommandFactory : public ComObject<IHUXCommandFactory>
{
public:
    // The accelerator that commands of this resource id propose themselves.
    void SetDefaultAccelerator(unsigned long resourceId, unsigned long accelerator);
    // Every command and entry made, in order.
    const std::vector<ComRef<Command>>& Made() const { return mMade; }
    // Releases only the factory's references; a command that a list or a caller still holds lives
    // on.
    void ClearMade() { mMade.clear(); }

    HRESULT STDMETHODCALLTYPE CreateEntry(IKVTString* title, IKVTString* group, unsigned long flags,
                                          unsigned long value, IHUXCommand** command) override;
    // Slots of the interface that do nothing here; a caller that reaches one gets E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateSeparator(unsigned long number, IKVTString* menuPath,
                                              IKVTString* separatorText, HINSTANCE module,
                                              unsigned long resourceId, unsigned long imageId,
                                              IKVTString* group, IKVTString* key, unsigned long flags,
                                              unsigned long kind, IHUXCommand** command) override;
    HRESULT STDMETHODCALLTYPE CreateCommand(unsigned long number, HINSTANCE module, unsigned long resourceId,
                                            IKVTString* menuPath, unsigned long imageId, IKVTString* group,
                                            IKVTString* key, unsigned long flags, unsigned long reserved1,
                                            unsigned long reserved2, IHUXCommand** command) override;

private:
    // Hands a new command to the caller and keeps it.
    HRESULT Make(Command::Description description, IHUXCommand** command);

    // Resource id to default accelerator.
    std::map<unsigned long, unsigned long> mDefaults;
    // These references keep the commands alive, so LiveCount<Command> cannot fall to 0 before
    // ClearMade or the factory's end.
    std::vector<ComRef<Command>> mMade;
};

// Makes command lists and remembers the latest one. The reference goes to the caller alone.
class CommandListFactory : public ComObject<IHUXCommandListFactory>
{
public:
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateCommandList(const GUID* classGuid, IHUXCommandHandler* handler,
                                                ULONG_PTR hostValue, IHUXCommandList** list) override;
    // The last list made (no reference): the host's menus read the list a class just built.
    static CommandList* LastMade() { return sLast; }

private:
    // Shared by all instances of the factory and replaced by each new list. It may be used only
    // while someone else holds that list.
    static inline CommandList* sLast = nullptr;
};

// The state of a menu or toolbar entry as a command's state query leaves it.
class CommandState : public ComObject<IHUXCommandState>
{
public:
    // Each value comes with a flag that says whether the query touched it. Read the flag first: an
    // empty text or a zero may be the default or a deliberate answer.
    const std::wstring& Text() const { return mText; }
    bool TextSet() const { return mTextSet; }
    // VARIANT_TRUE is -1, so test this against VARIANT_FALSE and not against 1.
    VARIANT_BOOL Enabled() const { return mEnabled; }
    bool EnabledSet() const { return mEnabledSet; }
    unsigned long Check() const { return mCheck; }
    bool CheckSet() const { return mCheckSet; }

    HRESULT STDMETHODCALLTYPE SetText(IAutoKVTString* text) override;
    HRESULT STDMETHODCALLTYPE SetEnabled(VARIANT_BOOL enabled) override;
    HRESULT STDMETHODCALLTYPE SetCheck(unsigned long value, unsigned long mask) override;

private:
    std::wstring mText;
    bool mTextSet = false;
    VARIANT_BOOL mEnabled = 0;
    bool mEnabledSet = false;
    // Built up over several SetCheck calls, each changing only the bits in its mask; it starts
    // with all bits clear.
    unsigned long mCheck = 0;
    bool mCheckSet = false;
};

} // namespace Host

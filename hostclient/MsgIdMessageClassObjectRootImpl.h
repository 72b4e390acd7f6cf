// The data of a message class object and the texts it writes through the host's writer:
// the text that repeats a message of the class, its block form, and the class description.
#pragma once

#include "base/String.h"
#include "platform/hostapi/IMessageTextWriter.h"

namespace KVT {

// Flags of the writing operations, passed through to every write.
inline constexpr unsigned long kMessageTextNoBlockComments = 0x10000000;
inline constexpr unsigned long kMessageTextBlockBegin = 0x20000000;

class MsgIdMessageClassObjectRootImpl
{
public:
    using IdGetter = unsigned long (*)();

    // The texts are shared, not copied.
    MsgIdMessageClassObjectRootImpl(long id, const String& name, const String& owner,
                                    const String& description, long createFlags, long reserved,
                                    const String& fixedText);
    // The id is asked for on first use: type ids exist only once the framework is reachable.
    MsgIdMessageClassObjectRootImpl(IdGetter id, const String& name, const String& owner,
                                    const String& description, long createFlags, long reserved,
                                    const String& fixedText);
    MsgIdMessageClassObjectRootImpl(const MsgIdMessageClassObjectRootImpl&) = delete;
    MsgIdMessageClassObjectRootImpl& operator=(const MsgIdMessageClassObjectRootImpl&) = delete;
    virtual ~MsgIdMessageClassObjectRootImpl();

    long GetMessageId() const;
    const String& GetName() const noexcept { return mName; }
    const String& GetOwner() const noexcept { return mOwner; }
    const String& GetDescription() const noexcept { return mDescription; }
    long GetCreateFlags() const noexcept { return mCreateFlags; }
    const String& GetFixedText() const noexcept { return mFixedText; }

    // Writes the call that repeats a message with these parameters (the block form when one
    // is an array or a rectangle). Malformed parameter text writes nothing and gives
    // E_INVALIDARG, with its message as the thread's error info.
    HRESULT MessageFromText(const String& params, IMessageTextWriter* writer, unsigned long flags) const;
    HRESULT MessageFromTextBlock(const String& params, IMessageTextWriter* writer, unsigned long flags) const;
    // Writes the lines "Name:", "Description:" and "Parameters:".
    HRESULT Describe(const String& params, IMessageTextWriter* writer, unsigned long flags) const;

private:
    // False when the class name or the writer's target name is empty; result is the
    // writer's answer.
    bool GetTarget(IMessageTextWriter* writer, String& target, HRESULT& result) const;

    long mId;
    IdGetter mIdGetter;
    String mName;
    String mOwner;
    String mDescription;
    long mCreateFlags;
    long mReserved;
    String mFixedText;
};

// Writes one array or rectangle parameter through an array builder and replaces value by
// the array's reference text.
HRESULT WriteArrayParameter(IMessageTextWriter* writer, const String& name, String& value,
                            unsigned long flags);

// Sets the thread's error info to text (the message of a failure at a COM boundary).
void SetErrorText(const String& text) noexcept;

} // namespace KVT

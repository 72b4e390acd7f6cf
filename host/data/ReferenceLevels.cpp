/*
 * Answers property reads for the reference levels and fills of a channel. Read takes the key
 * apart, checks size, channel and index against the kind of record that the key names, and fills
 * that record from a copy of the channel's settings. The output is written after the checks have
 * passed, so a refused key leaves it untouched.
 */
#include "host/data/ReferenceLevels.h"

#include "base/String.h"
#include "platform/hostapi/ComRef.h"

namespace Host {

namespace {

// A text as a new string object; none for the empty text.
ComRef<IAutoKVTString> NewText(const std::wstring& text)
{
    return ComRef<IAutoKVTString>::Adopt(text.empty() ? nullptr : KVT::String(text).GetInterfaceAddRef());
}

} // namespace

// The 0 for other keys doubles as the test in Read for a key that is not handled.
ULONG LevelRecordSize(unsigned long id)
{
    return id == kPropertyLevelLine    ? sizeof(HostLevelLine)
           : id == kPropertyLevelValue ? sizeof(HostLevelValue)
           : id == kPropertyLevelFills ? sizeof(HostLevelFills)
                                       : 0;
}

ReferenceLevels::Channel ReferenceLevels::Of(LONG channel) const
{
    // Looks up with find, so reading a channel that was never set gives the defaults without
    // adding an entry.
    const auto set = mChannels.find(channel);
    return set != mChannels.end() ? set->second : Channel{};
}

HRESULT ReferenceLevels::Read(IHostPropertyKey* key, ULONG size, void* value, LONG channels) const
{
    if (!key || !value)
        return E_POINTER;
    unsigned long id = 0;
    long channel = 0, index = 0;
    if (FAILED(key->GetKey(&id, &channel, &index)))
        return E_INVALIDARG;
    // Line and value keys name level 1 or 2; the fills belong to the whole channel and need index
    // -1.
    const bool indexed = id == kPropertyLevelLine || id == kPropertyLevelValue;
    const ULONG expected = LevelRecordSize(id);
    // Tested before the size, so a foreign key gives "not found" whatever its size.
    if (expected == 0)
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    if (size != expected || channel < 0 || channel >= channels || (indexed && index != 1 && index != 2) ||
        (!indexed && index != -1))
        return E_INVALIDARG;

    const Channel levels = Of(channel);
    // Index 1 maps to element 0 and index 2 to element 1; for fills the level is not used.
    const ReferenceLevel& level = levels.levels[index == 2 ? 1 : 0];
    if (id == kPropertyLevelLine) {
        *static_cast<HostLevelLine*>(value) = {static_cast<short>(level.on ? -1 : 0),
                                               static_cast<short>(level.lineShown ? -1 : 0), level.colour};
    } else if (id == kPropertyLevelValue) {
        // Both texts are made before either is handed out: a failure leaves nothing to release.
        ComRef<IAutoKVTString> text = NewText(level.text);
        // Detach below passes both references to the caller, who must release them; an empty text
        // goes out as null.
        ComRef<IAutoKVTString> prefix = NewText(level.prefix);
        *static_cast<HostLevelValue*>(value) = {level.value, text.Detach(), prefix.Detach()};
    } else {
        const ReferenceFills& f = levels.fills;
        *static_cast<HostLevelFills*>(value) = {static_cast<short>(f.above ? -1 : 0),
                                                static_cast<short>(f.between ? -1 : 0),
                                                static_cast<short>(f.below ? -1 : 0),
                                                f.aboveColour,
                                                f.betweenColour,
                                                f.belowColour};
    }
    return S_OK;
}

} // namespace Host

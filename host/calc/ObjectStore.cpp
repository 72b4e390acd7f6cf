/*
 * Keeps a document's formula objects, their texts and their links to recorded channels, and opens
 * a calculated channel as samples. A new text goes through HostObject::Install, which compiles it
 * as a check against an ObjectContext, stores the text rather than the program, and then tells the
 * store that values changed. OpenCalculatedChannel compiles the text again, so it binds to what
 * the named objects hold at that moment. Objects point back to their store without owning it, so
 * the store orphans them when it deletes them or ends.
 */
#include "host/calc/ObjectStore.h"

#include "base/String.h"
#include "host/com/ComGuard.h"
#include "host/com/KVTText.h"
#include "host/calc/EventChain.h"
#include "host/calc/Expression.h"
#include "host/calc/FormulaSamples.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace Host::Calc {

namespace {

HRESULT HandOutStored(const std::wstring& text, IAutoKVTString** out)
{
    // A null out means the caller does not want this text and is no fault here; methods that
    // require the text check for null first.
    if (!out)
        return S_OK;
    *out = nullptr;
    return Guard([&] {
        *out = KVT::String(text).GetInterfaceAddRef();
        return S_OK;
    });
}

} // namespace

// HostObject

HostObject::HostObject(ObjectStore& store, LONG id, LONG channel, std::wstring key)
    : mStore(&store), mId(id), mChannel(channel), mKey(std::move(key))
{
}

// Puts a new text in force, or leaves the old one in force and records the fault. After a refused
// text GetError tells of that text, while GetExpression still gives the previous one.
HRESULT HostObject::Install(const std::wstring& text, const std::wstring& units,
                            std::shared_ptr<const FunctionTable> functions, ICalculation* calculation)
{
    if (!mStore)
        return E_UNEXPECTED;
    // An empty formula is no fault: the object then has no values and no events.
    if (text.find_first_not_of(L" \t\r\n") == std::wstring::npos) {
        mText.clear();
        mUnits = units;
        mFunctions.reset();
        // This flag, not an empty text, is what the lookups test: once it is false, formulas
        // naming this object no longer find a text.
        mHasExpression = false;
        mError.clear();
        mErrorPosition = ExpressionError::kNoPosition;
        mCalculation = ComRef<ICalculation>(calculation);
        mStore->NotifyValuesChanged(MakeChannelReference(mId, kRefKindObject));
        return S_OK;
    }
    try {
        // The override makes a mention of this object's own key or channel read the new text
        // instead of the stored one. The compiled result is dropped, since this pass only proves
        // that the text binds. It runs before the fields are set, so a throw changes nothing but
        // the error.
        ObjectContext context(functions.get(), mStore);
        context.Override(*this, text);
        Compile(text, context);
    } catch (const ExpressionError& e) {
        mError = e.Message();
        mErrorPosition = e.Position();
        return E_INVALIDARG;
    }
    mText = text;
    mUnits = units;
    mFunctions = std::move(functions);
    mHasExpression = true;
    mError.clear();
    mErrorPosition = ExpressionError::kNoPosition;
    mCalculation = ComRef<ICalculation>(calculation);
    // Told last, so that whoever reacts finds the new text, units and calculation already in
    // place.
    mStore->NotifyValuesChanged(MakeChannelReference(mId, kRefKindObject));
    return S_OK;
}

// Cuts the object off from its store. Outside holders may keep it and still read its texts, but
// Install then answers E_UNEXPECTED. The caller must hold a reference of its own, because
// releasing the calculation may drop one that leads back here.
void HostObject::Orphan()
{
    mStore = nullptr;
    mCalculation.Reset();
    mFunctions.reset();
}

// Gives the copy what is in force here. A carried calculation installs itself; otherwise the text
// is compiled anew in the copy's own store. S_FALSE means there was nothing to install, which
// CopyFrom counts as done.
HRESULT HostObject::InstallOn(HostObject& copy) const
{
    // A calculation in force without an expression (an empty formula) carries over too.
    if (const auto* carried = dynamic_cast<const CarriedCalculation*>(mCalculation.Get()))
        return carried->InstallLike(copy, *this);
    return mHasExpression ? copy.Install(mText, mUnits, mFunctions, nullptr) : S_FALSE;
}

HRESULT HostObject::QueryInterface(REFIID iid, void** object)
{
    // The calculation in force answers for the object, as the host's channels do.
    if (iid == IID_ICalculation) {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        return mCalculation ? mCalculation->QueryInterface(iid, object) : E_NOINTERFACE;
    }
    return ComObject::QueryInterface(iid, object);
}

HRESULT HostObject::GetReference(LONGLONG* reference)
{
    if (!reference)
        return E_POINTER;
    *reference = MakeChannelReference(mId, kRefKindObject);
    return S_OK;
}

HRESULT HostObject::GetKeyText(IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    return HandOutStored(mKey, text);
}

HRESULT HostObject::GetCalculatedChannel(LONG* index)
{
    if (!index)
        return E_POINTER;
    *index = mChannel;
    return S_OK;
}

HRESULT HostObject::GetExpression(IAutoKVTString** text, IAutoKVTString** units)
{
    HRESULT hr = HandOutStored(mText, text);
    if (SUCCEEDED(hr))
        hr = HandOutStored(mUnits, units);
    // S_FALSE tells that no expression is in force, though the texts are handed out all the same:
    // after an empty formula the text is empty and the units are those given with it.
    return FAILED(hr) ? hr : mHasExpression ? S_OK : S_FALSE;
}

HRESULT HostObject::GetError(IAutoKVTString** message, LONG* position)
{
    // -1 stands for a fault without a place in the text, and after a successful Install for no
    // fault at all.
    if (position)
        *position = mErrorPosition == ExpressionError::kNoPosition ? -1 : static_cast<LONG>(mErrorPosition);
    const HRESULT hr = HandOutStored(mError, message);
    return FAILED(hr) ? hr : mError.empty() ? S_FALSE : S_OK;
}

HRESULT HostObject::GetTitle(IAutoKVTString** title)
{
    if (!title)
        return E_POINTER;
    return HandOutStored(mTitle, title);
}

// ObjectStore

ObjectStore::ObjectStore(IUnknown& owner, std::function<int()> channelCount)
    : ComPart(owner), mChannelCount(std::move(channelCount))
{
}

ObjectStore::~ObjectStore()
{
    // Breaks the loop between each object and the calculation that refers back to it.
    for (auto& object : mObjects)
        object->Orphan();
}

ComRef<HostObject> ObjectStore::Create()
{
    const LONG id = mNextId;
    // The key is derived from the id: id 3 gives "Formula3". Both counters move only after the
    // object is stored, so a throw on the way uses up no number.
    auto object =
        ComRef<HostObject>::Adopt(new HostObject(*this, id, mNextChannel, L"Formula" + std::to_wstring(id)));
    mObjects.push_back(object);
    ++mNextId;
    ++mNextChannel;
    return object;
}

void ObjectStore::CopyFrom(const ObjectStore& other)
{
    // The rounds below pair originals and copies by position, which holds only when this store
    // starts empty.
    if (!mObjects.empty())
        throw std::logic_error("objects are copied into an empty store only");
    for (const auto& original : other.mObjects) {
        auto copy = ComRef<HostObject>::Adopt(
            new HostObject(*this, original->Id(), original->Channel(), original->Key()));
        copy->SetTitle(original->Title());
        copy->SetFlag(original->Flag());
        mObjects.push_back(copy);
    }
    // Links name objects by id, so they carry over unchanged: each copy has its original's id.
    // Taking over the counters keeps later objects from getting an id or channel that a copy
    // already has.
    mLinks = other.mLinks;
    mNextId = other.mNextId;
    mNextChannel = other.mNextChannel;
    // An expression binds only once those it names hold theirs: install round after round
    // while any more bind. One that never binds leaves its copy without values, as it would
    // give none on the file either.
    std::vector<size_t> pending(mObjects.size());
    for (size_t i = 0; i < pending.size(); ++i)
        pending[i] = i;
    // With objects A, B and C in this order, A naming B and B naming C, the first round installs
    // only C, the second B and the third A. Objects that name each other in a circle make no
    // progress, which ends the loop.
    for (bool progress = true; progress && !pending.empty();) {
        progress = false;
        std::vector<size_t> left;
        for (size_t i : pending) {
            if (other.mObjects[i]->InstallOn(*mObjects[i].Get()) == E_INVALIDARG)
                left.push_back(i);
            else
                progress = true;
        }
        pending.swap(left);
    }
}

std::vector<LONG> ObjectStore::Ids() const
{
    std::vector<LONG> ids;
    for (const auto& object : mObjects)
        ids.push_back(object->Id());
    return ids;
}

ComRef<HostObject> ObjectStore::Find(LONG id) const
{
    for (const auto& object : mObjects)
        if (object->Id() == id)
            return object;
    return {};
}

ComRef<HostObject> ObjectStore::FindByKey(const std::wstring& key) const
{
    // Keys are compared without regard to case, so "formula3" finds "Formula3".
    const std::wstring lower = LowerName(key);
    for (const auto& object : mObjects)
        if (LowerName(object->Key()) == lower)
            return object;
    return {};
}

ComRef<HostObject> ObjectStore::FindByChannel(LONG index) const
{
    for (const auto& object : mObjects)
        if (object->Channel() == index)
            return object;
    return {};
}

bool ObjectStore::ObjectText(const std::wstring& key, std::wstring& text) const
{
    // An object without an expression counts as not found, so the caller cannot mistake it for one
    // with an empty text.
    const ComRef<HostObject> object = FindByKey(key);
    if (!object || !object->HasExpression())
        return false;
    text = object->Expression();
    return true;
}

bool ObjectStore::ChannelText(int index, std::wstring& text) const
{
    const ComRef<HostObject> object = FindByChannel(index);
    if (!object || !object->HasExpression())
        return false;
    text = object->Expression();
    return true;
}

ComRef<IEnumFloatEx> ObjectStore::OpenCalculatedChannel(int index, IHostRecordData* data, LONG record,
                                                        LONG tick, LONG maxCount) const
{
    const ComRef<HostObject> object = FindByChannel(index);
    LONG length = 0;
    // A start exactly at the record's end is accepted; one beyond it gives no reader.
    if (!object || !object->HasExpression() || !data || tick < 0 || maxCount <= 0 ||
        FAILED(data->GetRecordLength(0, record, &length)) || tick > length)
        return {};
    std::shared_ptr<const Program> program;
    try {
        // No function table is given, so FindFunction answers null here: this path is for formulas
        // that give samples, not for calls of module functions.
        ObjectContext context(nullptr, this);
        program = std::make_shared<Program>(Compile(object->Expression(), context));
    } catch (const ExpressionError&) {
        return {};
    }
    if (!program->IsFormula())
        return {};
    // A formula over channels ends with them (the record may still grow); one without ends
    // with the record.
    const int64_t limit = maxCount < INT32_MAX      ? std::min<int64_t>(int64_t(tick) + maxCount, length)
                          : program->inputs.empty() ? length
                                                    : FormulaSamples::kUnbounded;
    // limit is an end tick, not a count. From tick 900 with maxCount 200 in a record of 1000 it is
    // min(1100, 1000) = 1000. The sum is taken in 64 bits because tick plus maxCount can pass the
    // 32-bit range. A maxCount of INT32_MAX asks for no limit of its own.
    return SampleSourceFactory(program, data).Open(*program->samples, record, tick, limit);
}

LONG ObjectStore::RecordedChannel(LONGLONG reference) const
{
    // An object's reference carries an id, not a channel index, and must not be taken for a
    // recorded channel that happens to have the same number.
    if (IsObjectReference(reference))
        return -1;
    const LONG index = ReferenceIndex(reference);
    return index >= 0 && index < ChannelCount() ? index : -1;
}

HRESULT ObjectStore::CreateObject(LONG, short, LONG, IAutoKVTString** keyText, LONGLONG* reference)
{
    if (!reference)
        return E_POINTER;
    if (keyText)
        *keyText = nullptr;
    return Guard([&] {
        const ComRef<HostObject> object = Create();
        *reference = MakeChannelReference(object->Id(), kRefKindObject);
        return HandOutStored(object->Key(), keyText);
    });
}

HRESULT ObjectStore::GetKeyText(LONG, LONGLONG reference, IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    if (IsObjectReference(reference)) {
        const ComRef<HostObject> object = Find(ReferenceIndex(reference));
        return object ? HandOutStored(object->Key(), text) : E_INVALIDARG;
    }
    const LONG channel = RecordedChannel(reference);
    // Indexes are 0-based but key texts count from 1: channel 0 reads "ch1".
    return channel >= 0 ? HandOutStored(L"ch" + std::to_wstring(channel + 1), text) : E_INVALIDARG;
}

HRESULT ObjectStore::Link(LONG, LONGLONG channel, const HostLinkRecord* link)
{
    if (!link)
        return E_POINTER;
    const LONG index = RecordedChannel(channel);
    if (index < 0 || !IsObjectReference(link->object) || !Find(ReferenceIndex(link->object)))
        return E_INVALIDARG;
    // A link is identified by channel, object and type. The same object may be linked to a channel
    // again under another type; a repeat of all three answers S_FALSE and keeps the record already
    // stored.
    const bool linked = std::any_of(mLinks.begin(), mLinks.end(), [&](const LinkEntry& e) {
        return e.channel == index && e.record.object == link->object && e.record.type == link->type;
    });
    if (linked)
        return S_FALSE;
    const HRESULT hr = Guard([&] {
        mLinks.push_back({index, *link});
        return S_OK;
    });
    if (hr == S_OK)
        NotifyChanged();
    return hr;
}

HRESULT ObjectStore::Unlink(LONG, LONGLONG channel, const HostLinkRecord* link)
{
    if (!link)
        return E_POINTER;
    const LONG index = RecordedChannel(channel);
    // A reference that is no recorded channel gives index -1, which matches nothing because Link
    // stores only indexes from 0 up. Such a call therefore ends in S_FALSE, not in an error.
    const auto found = std::find_if(mLinks.begin(), mLinks.end(), [&](const LinkEntry& e) {
        return e.channel == index && e.record.object == link->object && e.record.type == link->type;
    });
    if (found == mLinks.end())
        return S_FALSE;
    mLinks.erase(found);
    NotifyChanged();
    return S_OK;
}

HRESULT ObjectStore::DeleteObject(LONG, IAutoKVTString* keyText)
{
    LONGLONG removed = kUnsetReference;
    const HRESULT hr = Guard([&] {
        // This local reference keeps the object alive after the store's own is erased, so that
        // Orphan can still be called on it.
        const ComRef<HostObject> object = FindByKey(TextOf(keyText));
        if (!object)
            return E_INVALIDARG;
        const LONGLONG reference = MakeChannelReference(object->Id(), kRefKindObject);
        removed = reference;
        // Links to the object go with it, so GetLink does not hand out a reference that Find can
        // no longer resolve.
        mLinks.erase(std::remove_if(mLinks.begin(), mLinks.end(),
                                    [&](const LinkEntry& e) { return e.record.object == reference; }),
                     mLinks.end());
        mObjects.erase(std::find_if(mObjects.begin(), mObjects.end(),
                                    [&](const ComRef<HostObject>& o) { return o.Get() == object.Get(); }));
        object->Orphan();
        return S_OK;
    });
    // Sent once the object is gone from the store, so whoever reacts no longer finds it; the
    // reference was saved for this purpose.
    if (hr == S_OK)
        NotifyValuesChanged(removed);
    return hr;
}

HRESULT ObjectStore::GetLink(LONG, LONGLONG channel, LONG index, HostLinkRecord* link, LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    const LONG ch = RecordedChannel(channel);
    if (ch < 0)
        return E_INVALIDARG;
    LONG n = 0;
    const LinkEntry* found = nullptr;
    for (const auto& e : mLinks)
        if (e.channel == ch) {
            // index counts within this channel's links only. With links on channels 0, 2 and 0,
            // index 1 of channel 0 is the third entry and the count is 2. The loop runs on after a
            // match to complete the count, which an index out of range still receives along with
            // S_FALSE.
            if (n == index)
                found = &e;
            ++n;
        }
    *count = n;
    if (!found)
        return S_FALSE;
    if (link)
        *link = found->record;
    return S_OK;
}

HRESULT ObjectStore::SetTitle(LONG, IAutoKVTString* keyText, IAutoKVTString* title)
{
    return Guard([&] {
        const ComRef<HostObject> object = FindByKey(TextOf(keyText));
        if (!object)
            return E_INVALIDARG;
        object->SetTitle(TextOf(title));
        return S_OK;
    });
}

HRESULT ObjectStore::GetFlag(LONG, IAutoKVTString* keyText, short* flag)
{
    if (!flag)
        return E_POINTER;
    return Guard([&] {
        const ComRef<HostObject> object = FindByKey(TextOf(keyText));
        if (!object)
            return E_INVALIDARG;
        *flag = object->Flag();
        return S_OK;
    });
}

HRESULT ObjectStore::SetFlag(LONG, IAutoKVTString* keyText, short flag)
{
    return Guard([&] {
        const ComRef<HostObject> object = FindByKey(TextOf(keyText));
        if (!object)
            return E_INVALIDARG;
        // Nonzero values are stored as -1, the COM form of true, so setting 5 reads back as -1.
        object->SetFlag(flag ? -1 : 0);
        return S_OK;
    });
}

// ObjectContext

const FunctionInfo* ObjectContext::FindFunction(const std::wstring& lowerName)
{
    return mFunctions ? mFunctions->Find(lowerName) : nullptr;
}

bool ObjectContext::FindObjectText(const std::wstring& key, std::wstring& text)
{
    // The override comes before the store, which still holds the object's previous text, or none,
    // while the new one is being checked.
    if (mOverride && LowerName(key) == LowerName(mOverride->Key())) {
        text = mOverrideText;
        return true;
    }
    return mStore && mStore->ObjectText(key, text);
}

bool ObjectContext::FindCalculatedChannel(int index, std::wstring& text)
{
    if (mOverride && index == mOverride->Channel()) {
        text = mOverrideText;
        return true;
    }
    return mStore && mStore->ChannelText(index, text);
}

ObjectStore* FindObjectStore(IUnknown* object, ComRef<IHostDocumentInfo>& keepAlive)
{
    // The returned pointer carries no reference of its own and is valid only while the caller
    // holds keepAlive. An object that answers the interface but is not an ObjectStore gives null,
    // with keepAlive still set.
    keepAlive.Reset();
    if (!object || FAILED(object->QueryInterface(IID_IHostDocumentInfo, keepAlive.OutVoid())) || !keepAlive)
        return nullptr;
    return dynamic_cast<ObjectStore*>(keepAlive.Get());
}

} // namespace Host::Calc

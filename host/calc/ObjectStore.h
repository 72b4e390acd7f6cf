// The host objects of a data file's document: formula and calculation objects, each named
// by a key text ("Formula1") and shown as a calculated channel (vch1 is the first made), each
// holding the expression installed on it; and the links that tie objects' events to the
// document's channels. Expressions name objects by key text and by vchN; an expression is
// installed only when it binds, so a faulty one leaves the previous in force; an empty one
// leaves the object without values or events.
#pragma once

#include "host/calc/FunctionTable.h"
#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalculation.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IHostCalcObject.h"
#include "platform/hostapi/IHostDocumentInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Host::Calc {

class ObjectStore;
class HostObject;

// A calculation in force on an object that a copy of the object carries along: it puts its
// like, with the same settings, on the copy.
class CarriedCalculation
{
public:
    // Installs on copy what this calculation installed on its own object; the result of the
    // installation.
    virtual HRESULT InstallLike(HostObject& copy, const HostObject& original) const = 0;

protected:
    ~CarriedCalculation() = default;
};

class HostObject : public ComObject<IHostCalcObject>
{
public:
    HostObject(ObjectStore& store, LONG id, LONG channel, std::wstring key);

    LONG Id() const { return mId; }
    LONG Channel() const { return mChannel; }
    const std::wstring& Key() const { return mKey; }
    bool HasExpression() const { return mHasExpression; }
    const std::wstring& Expression() const { return mText; }
    const std::wstring& Units() const { return mUnits; }
    const std::wstring& Error() const { return mError; }
    size_t ErrorPosition() const { return mErrorPosition; }
    short Flag() const { return mFlag; }
    void SetFlag(short flag) { mFlag = flag; }
    void SetTitle(std::wstring title) { mTitle = std::move(title); }
    const std::wstring& Title() const { return mTitle; }

    // Binds text with this object's names standing for text itself (so that a text reaching
    // this object again is found to refer to itself), the module's functions from functions
    // (may be null) and the store's other objects. When it binds, text becomes the object's
    // expression and calculation the calculation in force; otherwise the fault is kept,
    // the previous expression stays, and the result is E_INVALIDARG. A blank text takes the
    // expression away.
    HRESULT Install(const std::wstring& text, const std::wstring& units,
                    std::shared_ptr<const FunctionTable> functions, ICalculation* calculation);
    // The module's functions the expression in force was bound with (null before one is).
    const std::shared_ptr<const FunctionTable>& Functions() const { return mFunctions; }
    // The store is gone, or the object was deleted: it lets go of its calculation.
    void Orphan();
    // Puts this object's expression on copy, with the like of the calculation in force when
    // that calculation carries over, else with none.
    HRESULT InstallOn(HostObject& copy) const;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE GetReference(LONGLONG* reference) override;
    HRESULT STDMETHODCALLTYPE GetKeyText(IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE GetCalculatedChannel(LONG* index) override;
    HRESULT STDMETHODCALLTYPE GetExpression(IAutoKVTString** text, IAutoKVTString** units) override;
    HRESULT STDMETHODCALLTYPE GetError(IAutoKVTString** message, LONG* position) override;
    HRESULT STDMETHODCALLTYPE GetTitle(IAutoKVTString** title) override;

private:
    ObjectStore* mStore; // null once orphaned
    LONG mId;
    LONG mChannel;
    std::wstring mKey;
    std::wstring mTitle;
    std::wstring mText;
    std::wstring mUnits;
    std::shared_ptr<const FunctionTable> mFunctions;
    bool mHasExpression = false;
    std::wstring mError;
    size_t mErrorPosition = static_cast<size_t>(-1);
    short mFlag = -1;
    ComRef<ICalculation> mCalculation; // the one that installed mText; it refers back to us
};

class ObjectStore : public ComPart<IHostDocumentInfo>
{
public:
    // owner: the data file; channelCount gives its number of recorded channels.
    ObjectStore(IUnknown& owner, std::function<int()> channelCount);
    ~ObjectStore() override;

    ComRef<HostObject> Create();
    // This empty store takes copies of another's objects (same ids, keys, calculated channels,
    // titles, flags and links) with their expressions and calculations, as the host's scratch
    // data of live sampling has the file's set-up. Objects made afterwards number on from the
    // other's.
    void CopyFrom(const ObjectStore& other);
    ComRef<HostObject> Find(LONG id) const;
    ComRef<HostObject> FindByKey(const std::wstring& key) const;
    ComRef<HostObject> FindByChannel(LONG index) const;
    // Every object of the document, in the order they were made.
    const std::vector<ComRef<HostObject>>& Objects() const { return mObjects; }
    // Their ids, in the same order.
    std::vector<LONG> Ids() const;
    int ChannelCount() const { return mChannelCount ? mChannelCount() : -1; }
    // Called after an object's expression, an object or a link changed: what the host's views
    // draw of the objects (their events at the linked channels) may have changed.
    void SetChangeHandler(std::function<void()> onChange) { mOnChange = std::move(onChange); }
    void NotifyChanged() const
    {
        if (mOnChange)
            mOnChange();
    }
    // The same, after a change of what an object computes (its expression, the object gone),
    // not only of where it is shown (a link); object is its reference. The data file tells its
    // child data, as of a channel whose data changed.
    void SetValuesChangedHandler(std::function<void(LONGLONG)> onChange)
    {
        mOnValuesChange = std::move(onChange);
    }
    void NotifyValuesChanged(LONGLONG object) const
    {
        ++mValueChanges;
        if (mOnValuesChange)
            mOnValuesChange(object);
        NotifyChanged();
    }
    // Changes of what the objects compute so far: values computed from them hold while it stays.
    uint64_t ValueChanges() const { return mValueChanges; }

    // The binding hooks: the expression of an object by key text or calculated channel;
    // false when there is no such object or it holds no expression yet.
    bool ObjectText(const std::wstring& key, std::wstring& text) const;
    bool ChannelText(int index, std::wstring& text) const;
    // The samples of calculated channel index (vch1 is 0) in a record from a tick, at most
    // maxCount of them, read through data; null when its expression is not a formula.
    ComRef<IEnumFloatEx> OpenCalculatedChannel(int index, IHostRecordData* data, LONG record, LONG tick,
                                               LONG maxCount) const;

    HRESULT STDMETHODCALLTYPE CreateObject(LONG reserved, short kind, LONG reserved2,
                                           IAutoKVTString** keyText, LONGLONG* reference) override;
    HRESULT STDMETHODCALLTYPE GetKeyText(LONG reserved, LONGLONG reference, IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE Link(LONG reserved, LONGLONG channel, const HostLinkRecord* link) override;
    HRESULT STDMETHODCALLTYPE Unlink(LONG reserved, LONGLONG channel, const HostLinkRecord* link) override;
    HRESULT STDMETHODCALLTYPE DeleteObject(LONG reserved, IAutoKVTString* keyText) override;
    HRESULT STDMETHODCALLTYPE GetLink(LONG reserved, LONGLONG channel, LONG index, HostLinkRecord* link,
                                      LONG* count) override;
    HRESULT STDMETHODCALLTYPE SetTitle(LONG reserved, IAutoKVTString* keyText,
                                       IAutoKVTString* title) override;
    HRESULT STDMETHODCALLTYPE GetFlag(LONG reserved, IAutoKVTString* keyText, short* flag) override;
    HRESULT STDMETHODCALLTYPE SetFlag(LONG reserved, IAutoKVTString* keyText, short flag) override;

private:
    struct LinkEntry
    {
        LONG channel;
        HostLinkRecord record;
    };

    // The recorded channel of a reference, or -1.
    LONG RecordedChannel(LONGLONG reference) const;

    std::function<int()> mChannelCount;
    std::function<void()> mOnChange;
    std::function<void(LONGLONG)> mOnValuesChange;
    mutable uint64_t mValueChanges = 0;
    std::vector<ComRef<HostObject>> mObjects;
    std::vector<LinkEntry> mLinks;
    LONG mNextId = 1;
    LONG mNextChannel =
        0; // numbers are not reused: an expression naming vch2 never moves on to another object
};

// Binds names to a function table (optional) and to a store's objects (optional).
class ObjectContext : public BindContext
{
public:
    ObjectContext(const FunctionTable* functions, const ObjectStore* store)
        : mFunctions(functions), mStore(store)
    {
    }

    const FunctionInfo* FindFunction(const std::wstring& lowerName) override;
    bool FindObjectText(const std::wstring& key, std::wstring& text) override;
    bool FindCalculatedChannel(int index, std::wstring& text) override;
    int ChannelCount() override { return mStore ? mStore->ChannelCount() : -1; }

    // The object's key text and calculated channel stand for text instead of its expression.
    void Override(const HostObject& object, const std::wstring& text)
    {
        mOverride = &object;
        mOverrideText = text;
    }

private:
    const FunctionTable* mFunctions;
    const ObjectStore* mStore;
    const HostObject* mOverride = nullptr;
    std::wstring mOverrideText;
};

// The store of a data file (or another object answering IHostDocumentInfo with one), or null.
ObjectStore* FindObjectStore(IUnknown* object, ComRef<IHostDocumentInfo>& keepAlive);

} // namespace Host::Calc

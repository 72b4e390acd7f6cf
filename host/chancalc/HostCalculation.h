// The host's side of an extension's calculation on a recorded channel: what the calculation
// is made for (the document, its data file, the output object of its values), the channel
// it attaches to, and the samples the host then reads from the channel, the calculation's
// counts mapped through its output description. The values are held as they change (one step
// an event), never as a value per tick.
#pragma once

#include "host/chancalc/ComputedEvents.h"
#include "host/chancalc/ComputedValues.h"
#include "host/com/ComObject.h"
#include "host/data/Recording.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IChannelCalc.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "platform/hostapi/IPersistObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Host {

// What a read of a computed channel that reaches that channel again answers.
inline constexpr HRESULT kCircularRead = HRESULT_FROM_WIN32(ERROR_CIRCULAR_DEPENDENCY);

class DataDocument;
class DataFile;
class Framework;

// The output object that a calculation's Begin hands the host: how its counts read back.
class CalcOutput : public ComObject<IUnknown>
{
public:
    CalcOutput(const HostCalcOutputDescription& description, std::wstring units)
        : mDescription(description), mUnits(std::move(units))
    {
    }
    const HostCalcOutputDescription& Description() const { return mDescription; }
    const std::wstring& Units() const { return mUnits; }

private:
    HostCalcOutputDescription mDescription;
    std::wstring mUnits;
};

class HostCalculation : public ComObject<IHostCalculation>
{
public:
    // document: the data document whose data file keeps this object (no reference: the
    // document lets go of its calculations before it goes).
    HostCalculation(DataDocument& document, LONG channel);
    ~HostCalculation() override;

    LONG Channel() const { return mChannel; }
    DataFile& File() const;
    // A number no other calculation of the process has had: what a reader that keeps values
    // of it compares (an address may come again).
    uint64_t Serial() const { return mSerial; }
    // The calculation the class made for this channel, and what the channel reads once it
    // has attached and begun.
    void SetCalculation(IUnknown* calculation) { mCalculation = ComRef<IUnknown>(calculation); }
    IUnknown* Calculation() const { return mCalculation.Get(); }
    void SetOutput(IUnknown* output);
    CalcOutput* Output() const { return mOutput.Get(); }
    bool IsAttached() const { return static_cast<bool>(mCounts); }
    ULONG AttachFlags() const { return mAttachFlags; }
    // The outputs the calculation asked for.
    int OutputsMade() const { return mOutputsMade; }
    // The class id of the calculation (ICalculation::GetTypeId); 0 without one.
    unsigned long ClassId() const;
    // The calculation's title for the channel ("" when it gives none).
    std::wstring Title() const;
    // Changes of the document's objects so far: the events a calculation reads through them
    // are the same while it stays.
    uint64_t ObjectChanges() const;
    // While this calculation's values are computed: a read came back to a calculation being
    // computed meanwhile (what was read then is no value to keep).
    bool ReadCameBack() const;
    // Lets go of the calculation (the channel no longer computes).
    void TurnOff();

    // The channel's samples of a record from a tick, at most maxCount; S_FALSE and null when
    // the calculation gives none. A read that comes back to this channel while its values are
    // being computed (its analysis reads the channel itself, directly or through others)
    // fails with kCircularRead instead of recursing. The reader computes each sample as it is
    // read, from the record's values as they change.
    HRESULT OpenSamples(LONG record, LONG tick, LONG maxCount, IEnumFloatEx** reader);
    // The values of a record as they change, in SI units, as far as they are read; with readOn
    // the rest is read first, under the progress display open on the thread (Stop, Esc or its
    // close box leave it unread). Null when the calculation gives none (hr says why; a read
    // that comes back to this channel fails with kCircularRead).
    std::shared_ptr<const ComputedValues> Values(LONG record, bool readOn, HRESULT& hr);
    // What the host's own part reads the values through (its enumerator's class and expression);
    // false for a calculation that computes them otherwise, or none.
    bool ReadSource(ComputedEvents::Source& source) const;
    // The recorded channels (0-based) the calculation's values are computed from, as its
    // expression reads them now; none while it is not attached.
    std::vector<LONG> ChannelsRead() const;

    // IHostCalculation
    HRESULT STDMETHODCALLTYPE GetDocument(IUnknown** document) override;
    HRESULT STDMETHODCALLTYPE GetDataFile(IUnknown** file) override;
    HRESULT STDMETHODCALLTYPE CreateOutput(const HostCalcOutputDescription* description,
                                           IAutoKVTString* units, LONG reserved, LONG reserved2,
                                           IUnknown** output) override;
    HRESULT STDMETHODCALLTYPE Attach(LONGLONG channel, ULONG flags, IUnknown* counts) override;

private:
    DataDocument* mDocument;
    LONG mChannel;
    ComRef<IUnknown> mCalculation;
    ComRef<IHostCalcCounts> mCounts;
    ULONG mAttachFlags = 0;
    ComRef<CalcOutput> mOutput;
    int mOutputsMade = 0;
    uint64_t mSerial;
};

// Puts a calculation of the class (classId, registered with the framework) on a recorded
// channel of the document as the host does once the user has chosen its settings: made for
// the channel (CreateCalculation), given the settings (IChannelCalc::SetSettings), begun
// (IChannelCalc::Begin); the channel then reads the calculation's values. The result of the
// first step that fails, else S_OK.
HRESULT InstallModuleCalculation(Framework& framework, DataDocument& document, LONG channel,
                                 unsigned long classId, IPersistObject* settings);

// Registers the class of the host's channel commands (the command that turns a channel's
// calculation off) with the framework.
HRESULT InstallChannelCommands(Framework& framework);

} // namespace Host

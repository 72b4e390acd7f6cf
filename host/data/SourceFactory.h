// The source factory of a channel or host object in one record: what the data file's slot 46
// hands out. Its source interface opens the channel's samples, or the events of the object's
// expression (the samples of a formula), from a tick; its time base is the record's. A
// calculated channel (vchN) whose object's expression gives events opens those events.
#pragma once

#include "host/com/ComObject.h"
#include "host/data/DataFile.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostSourceOpener.h"
#include "platform/hostapi/IHostSourceTiming.h"

namespace Host {

class SourceFactory : public ComObject<IHostSourceOpener, IHostSourceTiming>
{
public:
    // kind: the reference's kind word (4: index is a host object's id) or, for a channel,
    // the flags of the sample reader (as for OpenSampleReader).
    SourceFactory(DataFile& file, LONG kind, LONG record, LONG index);

    // A host object's kind word, as opposed to a channel's reader flags.
    static bool IsObjectKind(LONG kind);

    HRESULT STDMETHODCALLTYPE Open(LONG flags, LONG tick, LONG maxCount, LONG reserved,
                                   IUnknown** source) override;
    HRESULT STDMETHODCALLTYPE GetTiming(LONG flags, HostSampleTiming* timing) override;

private:
    HRESULT OpenObject(const Calc::HostObject* object, LONG tick, LONG maxCount, IUnknown** source);

    ComRef<DataFile> mFile;
    LONG mKind;
    LONG mRecord;
    LONG mIndex;
};

} // namespace Host

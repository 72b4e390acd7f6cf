// The host's own face of a sample source that a function is started on: the same samples in
// the other records of the file. The cycle detector judges a record too short to measure its
// noise by the records around it.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IEnumFloatEx.h"

struct IHostSampleRecords : public IUnknown
{
    // Records in the file, the one still being sampled included.
    virtual HRESULT STDMETHODCALLTYPE GetRecordCount(LONG* count) = 0;
    // A reader of the same samples in another record, from its start; S_FALSE and null when the
    // record has none.
    virtual HRESULT STDMETHODCALLTYPE OpenRecord(LONG record, IEnumFloatEx** reader) = 0;
};
NORVEX_HOSTAPI_IID(IHostSampleRecords, 0x2943ADEC, 0xC9EA, 0x4E6F, 0xB4, 0x74, 0xF0, 0xB8, 0x9D, 0xB9, 0xEA,
                   0x2E)

// The trace view's position provider for the comments it shows: the record the view stands
// in, and the tick that comment tick offsets count from. Wide ticks count across the
// recording's records, each record starting after the ticks of those before it.
#pragma once

#include "host/com/ComObject.h"
#include "host/data/Recording.h"
#include "platform/hostapi/IDrevikComment.h"

#include <memory>

namespace Host {

class TracePositionProvider : public ComObject<ICommentPositionProvider>
{
public:
    explicit TracePositionProvider(std::shared_ptr<const Recording> recording = nullptr)
        : mRecording(std::move(recording))
    {
    }

    // The view shows record `record` with comment offsets counted from baseTick.
    void SetView(LONG record, LONG baseTick)
    {
        mRecord = record;
        mBaseTick = baseTick;
    }
    LONG GetViewRecord() const { return mRecord; }

    HRESULT STDMETHODCALLTYPE GetAbsoluteRecord(LONG* record) override;
    HRESULT STDMETHODCALLTYPE GetBaseTick(LONG* tick) override;
    HRESULT STDMETHODCALLTYPE GetRecord(LONG* record) override;
    HRESULT STDMETHODCALLTYPE GetWideBase(LONGLONG* base) override;

private:
    std::shared_ptr<const Recording> mRecording;
    LONG mRecord = 0;
    LONG mBaseTick = 0;
};

} // namespace Host

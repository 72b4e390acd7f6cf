// The channel set, ranges and start value of a test data adder, in the slots after its
// data source's own (8 to 12). Only the module calls them, on adders it made: the host
// never does, and QueryInterface does not answer this face.
#pragma once

#include "base/Bitset.h"
#include "platform/hostapi/IHostDataSourceDoc.h"

#include <vector>

struct IKVTChannelDataSource : public IDrevikDataSource
{
    // Slot 8: the channels to sample become a copy of channels (bit i: channel i).
    virtual HRESULT STDMETHODCALLTYPE SetChannels(KVT::Bitset channels) = 0;
    // Slot 9: adds the channels to those sampled.
    virtual HRESULT STDMETHODCALLTYPE AddChannels(KVT::Bitset channels) = 0;
    // Slot 10: takes exactly these channels out.
    virtual HRESULT STDMETHODCALLTYPE RemoveChannels(KVT::Bitset channels) = 0;
    // Slot 11: per channel, a negative entry gives the channel the range -10 to 10.
    virtual HRESULT STDMETHODCALLTYPE SetChannelRanges(const std::vector<int>& ranges) = 0;
    // Slot 12: handed to the sink unchanged when a record starts.
    virtual HRESULT STDMETHODCALLTYPE SetStartParam(int startParam) = 0;
};

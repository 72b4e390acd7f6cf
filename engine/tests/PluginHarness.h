// Runs one measurement plug-in of the bulk stage over an array of samples (sample i at tick
// i), as the stage calls it: Begin, then every sample of its range while it applies, then
// Store into a fresh record.
#pragma once

#include "engine/CalcBulk.h"
#include "engine/EventFCalc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace PluginTest {

using NX::Enum::CalcSample;
using NX::Enum::EventFCalc;
using BulkState = NX::Enum::CalcBulk::State;
using BulkParams = NX::Enum::CalcBulk::Params;

template <template <class, class, class> class P> using PluginOf = P<BulkState, BulkParams, EventFCalc>;

struct Harness
{
    Harness()
    {
        params.mTickInterval = 0.001;
        params.mLimits = {0, 0, kRecordEndOffset, kRecordEndOffset};
        auto& in = state.mInput;
        in.mTick = 0;
        in.mValue = 0.0;
        in.mBaseline = 0.0f;
        in.mPolarity = 1.0f;
        in.mNextEventBound = kRecordEndOffset;
    }

    template <class Plugin>
    void Feed(Plugin& plugin, const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
    {
        for (size_t i = from; i < samples.size() && i < to; ++i) {
            const int32_t t = static_cast<int32_t>(i);
            if (!plugin.IsApplicable(state, params))
                continue;
            typename Plugin::TickRange range;
            plugin.GetRange(range, state, params);
            if (range.first <= t && t < range.second)
                plugin.AddSample(state, params, CalcSample{t, samples[i]});
        }
    }

    // The same as the stage does it: blocks of the given sizes, one after the other, each
    // plug-in given the part of a block in its range.
    template <class Plugin>
    void FeedBlocks(Plugin& plugin, const std::vector<float>& samples, const std::vector<int32_t>& sizes)
    {
        int32_t first = 0;
        for (const int32_t n : sizes) {
            typename Plugin::TickRange range;
            plugin.GetRange(range, state, params);
            const int32_t from = std::max(first, range.first);
            const int32_t to = std::min(first + n, range.second);
            if (plugin.IsApplicable(state, params) && from < to)
                plugin.AddSamples(state, params, from, samples.data() + from, to - from);
            first += n;
        }
    }

    template <class Plugin> EventFCalc Run(Plugin& plugin, const std::vector<float>& samples)
    {
        plugin.Begin(state, params);
        Feed(plugin, samples);
        EventFCalc out;
        plugin.Store(state, params, out);
        return out;
    }

    BulkParams params;
    BulkState state{0};
};

inline std::vector<float> Ramp(size_t n, double first, double step)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(first + step * static_cast<double>(i));
    return v;
}

} // namespace PluginTest

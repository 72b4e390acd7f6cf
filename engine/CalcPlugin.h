// A measurement plug-in of a per-peak calculation stage: it takes the samples of its own tick
// range for the current event and writes its parameter values into the output record.
//
// What the plug-ins read, so that any stage can host them:
//   State:  const NX::Enum::EventBCalcBase2& GetInput() const  (the event being measured)
//   Params: mTickInterval (seconds per tick) and the values each plug-in names.
#pragma once

#include "engine/EventBCalcBase2.h"
#include "engine/EventMarkers.h"
#include "engine/MsTicks.h"
#include "engine/ParamsBase.h"
#include "engine/SampleSum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace NX::Enum {

// A sample of a channel: (tick, value).
struct CalcSample
{
    int32_t mTick = 0;
    float mValue = 0.0f;
};

// The value of a parameter that cannot be measured.
inline float NotMeasurable()
{
    return static_cast<float>(StimulusOnlyValue());
}

inline bool IsFiniteValue(double v)
{
    return std::isfinite(v);
}

template <class S, class P, class O> class CalcPlugin
{
public:
    using TickRange = std::pair<int32_t, int32_t>;

    virtual ~CalcPlugin() = default;
    // [start, end): the ticks of the samples the plug-in takes.
    virtual void GetRange(TickRange& range, const S& state, const P& params) const = 0;
    virtual bool IsApplicable(const S& state, const P& params) const = 0;
    // Resets the plug-in for the current event and fixes its range.
    virtual void Begin(const S& state, const P& params) = 0;
    virtual void AddSample(const S& state, const P& params, const CalcSample& sample) = 0;
    // The samples at ticks first, first + 1, ... of the range, in order: as AddSample for
    // each. Plug-ins override it with a loop over the block.
    virtual void AddSamples(const S& state, const P& params, int32_t first, const float* values, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            AddSample(state, params, CalcSample{first + i, values[i]});
    }
    virtual void Store(const S& state, const P& params, O& out) = 0;
    virtual std::unique_ptr<CalcPlugin> Clone() const = 0;
    // Becomes a copy of other, a plug-in of the same class, keeping what it holds allocated.
    virtual void AssignFrom(const CalcPlugin& other) = 0;
};

// The owning list of a stage's plug-ins; a copy clones each one, so that a snapshot of the
// stage continues every measurement exactly.
template <class S, class P, class O> class CalcPluginArray
{
public:
    using Plugin = CalcPlugin<S, P, O>;

    CalcPluginArray() = default;
    CalcPluginArray(const CalcPluginArray& other)
    {
        mPlugins.reserve(other.mPlugins.size());
        for (const auto& p : other.mPlugins)
            mPlugins.push_back(p->Clone());
    }
    // A list of the same plug-ins (a stage's States always hold the same) is copied in place,
    // so that a walk started again from a snapshot allocates nothing.
    CalcPluginArray& operator=(const CalcPluginArray& other)
    {
        if (this == &other)
            return *this;
        if (SameClasses(other)) {
            for (size_t i = 0; i < mPlugins.size(); ++i)
                mPlugins[i]->AssignFrom(*other.mPlugins[i]);
        } else {
            CalcPluginArray copy(other);
            mPlugins.swap(copy.mPlugins);
        }
        return *this;
    }
    CalcPluginArray(CalcPluginArray&&) noexcept = default;
    CalcPluginArray& operator=(CalcPluginArray&&) noexcept = default;

    void Add(std::unique_ptr<Plugin> plugin) { mPlugins.push_back(std::move(plugin)); }
    size_t size() const { return mPlugins.size(); }
    Plugin& operator[](size_t i) const { return *mPlugins[i]; }
    auto begin() const { return mPlugins.begin(); }
    auto end() const { return mPlugins.end(); }

private:
    bool SameClasses(const CalcPluginArray& other) const
    {
        if (mPlugins.size() != other.mPlugins.size())
            return false;
        for (size_t i = 0; i < mPlugins.size(); ++i)
            if (typeid(*mPlugins[i]) != typeid(*other.mPlugins[i]))
                return false;
        return true;
    }

    std::vector<std::unique_ptr<Plugin>> mPlugins;
};

// sum + (v - base) for each value in order, the difference in single precision: the sums of
// the area plug-ins.
inline void AddDifferences(double& sum, const float* values, int32_t n, float base)
{
    EEH3::AddInOrder(sum, values, n, [=](auto v) { return v - base; });
}

// Least-squares slope, per sample, of the values a[0 .. na) followed by b[0 .. nb): with
// x_j = 1..n, (n Sxy - Sy S1) / (n Sxx - S1 S1).
inline double SlopeOfPieces(const float* a, int32_t na, const float* b, int32_t nb)
{
    const int32_t n = na + nb;
    double sy = 0.0, sxy = 0.0, sxx = 0.0;
    int32_t j = 1;
    auto add = [&](double y) {
        sy += y;
        sxy += j * y;
        sxx += static_cast<double>(1.0) * j * j;
        ++j;
    };
    for (int32_t i = 0; i < na; ++i)
        add(a[i]);
    for (int32_t i = 0; i < nb; ++i)
        add(b[i]);
    const double s1 = n * (n + 1) * 0.5;
    return (n * sxy - sy * s1) / (n * sxx - s1 * s1);
}

// The same of the values of a ring read oldest first from index oldest.
inline double RingSlope(const std::vector<float>& ring, int32_t oldest)
{
    const int32_t n = static_cast<int32_t>(ring.size());
    const int32_t at = n > 0 ? oldest % n : 0;
    return SlopeOfPieces(ring.data() + at, n - at, ring.data(), at);
}

} // namespace NX::Enum

// A recording held in memory: channels with titles and units, and records (blocks) whose
// samples lie in one contiguous float array per channel, so that readers copy straight
// out of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Host {

// A unit text split into its SI prefix letter and the unit proper ("mV": 'm' and "V").
struct UnitText
{
    wchar_t prefix = 0; // 0: no prefix
    std::wstring unit;

    std::wstring GetText() const { return prefix ? std::wstring(1, prefix) + unit : unit; }
    // The host's prefix code: 1 none, 2 a, 3 f, 4 p, 5 n, 6 micro, 7 m, 9 k, 10 M, 11 G, 0 other.
    int GetPrefixCode() const;
    // The power of ten of the prefix (-3 for m); 0 without one.
    int GetExponent() const;
    // A value written in this unit as an SI value ("12.5" mV is 0.0125 V).
    double ToSI(double value) const;
};

// The unit of a host prefix code (GetPrefixCode) before a unit text; a code it does not know
// gives no prefix.
UnitText UnitOfPrefixCode(int code, std::wstring unit);

// Splits a unit text: a leading prefix letter counts only before a unit that we know, so
// that "mol", "min" or "m" stay whole.
UnitText SplitUnit(const std::wstring& text);

// "Vm (mV)" gives the title "Vm" and the unit mV; a title without parentheses has no unit.
void SplitTitle(const std::wstring& text, std::wstring& title, UnitText& unit);

// Samples are SI values (volts, amperes); the unit's prefix only says how they are shown.
struct ChannelInfo
{
    std::wstring title;
    UnitText unit;
    // A value is (sample + offset) x scale.
    double scale = 1.0;
    double offset = 0.0;
};

// Samples computed when they are read, for a record too long to hold in memory (up to 2^31 - 1
// ticks): the record keeps no sample arrays of its own.
class SampleGenerator
{
public:
    virtual ~SampleGenerator() = default;
    // count samples of the channel from tick on.
    virtual void Fill(size_t channel, int32_t tick, int32_t count, float* out) const = 0;
};

// One record: its ticks, and for each channel its samples (the first channel's count is the
// record's length; another channel may hold fewer, none when it was not recorded there).
struct Record
{
    double secondsPerTick = 0.0;
    double startTime = 0.0;                  // seconds
    std::vector<std::vector<float>> samples; // [channel][tick]; empty arrays with a generator
    bool open = false;                       // still being sampled: more samples may come
    // Channels recorded in another mode in this record (an amplifier switched from voltage to
    // current) have their own unit here, by channel; the others have their ChannelInfo's.
    std::vector<std::optional<UnitText>> units;
    // With a generator every channel has generatedTicks samples, computed when read.
    std::shared_ptr<const SampleGenerator> generator;
    int32_t generatedTicks = 0;

    int32_t LengthTicks() const
    {
        if (generator)
            return generatedTicks;
        return samples.empty() ? 0 : static_cast<int32_t>(samples[0].size());
    }
    // The samples of the channel in this record (0 for a channel it does not have).
    int32_t SampleCount(size_t channel) const
    {
        if (channel >= samples.size())
            return 0;
        return generator ? generatedTicks : static_cast<int32_t>(samples[channel].size());
    }
    // count samples of the channel from tick on, which must lie within SampleCount.
    void ReadSamples(size_t channel, int32_t tick, int32_t count, float* out) const;
    void SetUnit(size_t channel, UnitText unit);
};

using RecordPtr = std::shared_ptr<Record>;

struct Recording
{
    std::vector<ChannelInfo> channels;
    std::vector<RecordPtr> records;

    // A new closed record with one empty sample array per channel.
    Record& AddRecord(double secondsPerTick, double startTime);
    // The unit of a channel in a record (the record's own where it has one); without a record
    // the channel's unit, which holds for every record that has none of its own.
    const UnitText& ChannelUnit(size_t channel, const Record* record) const;
};

} // namespace Host

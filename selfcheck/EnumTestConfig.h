// What an enumerator self-check runs and on what data: the expression under test, the
// formulas of the generated source channels, the calculated channels installed before the
// enumerator is made, and the size and number of the generated records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EnumTestConfig
{
    // The expression, its channel formula and 32599 ticks per record at 1000 per second.
    EnumTestConfig(std::wstring channelExpression, std::wstring arithString);
    // The defaults: nothing to run yet ("NOT SET"), no channels, 3 records of 26123 ticks.
    EnumTestConfig();

    // Type id of the host class that makes an event enumerator from an expression.
    int32_t mEnumID;
    // One formula per generated channel; the first is "ch1" in expressions.
    std::vector<std::wstring> mChannelExpressions;
    // One entry per generated channel, always 0.
    std::vector<int32_t> mChannelFlags;
    std::wstring mArithString = L"NOT SET";
    int32_t mNumSamplesToTest = 26123;
    // Data that is still being filled; no configuration of this module sets it.
    bool mMapPositions = false;
    int32_t mNumRecords = 3;
    // Installed as calculated channels before the enumerator is made; "vch1" is the first.
    std::vector<std::wstring> mCalcExpressions;
    std::vector<double> mChannelRates;
};

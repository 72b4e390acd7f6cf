/*
 * Fills in test configurations, either the bare defaults or one source channel with its
 * expression.
 */
#include "selfcheck/EnumTestConfig.h"

#include "hostclient/TypeIds.h"

#include <utility>

EnumTestConfig::EnumTestConfig() : mEnumID(static_cast<int32_t>(GetFormulaSourceTypeId())) {}

EnumTestConfig::EnumTestConfig(std::wstring channelExpression, std::wstring arithString) : EnumTestConfig()
{
    // The three channel lists run in parallel, so each gets one entry.
    mChannelExpressions.push_back(std::move(channelExpression));
    mChannelFlags.push_back(0);
    mArithString = std::move(arithString);
    mNumSamplesToTest = 32599;
    mChannelRates.push_back(1000.0);
}

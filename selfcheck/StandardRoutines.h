// The standard enumerator routines that every enumerator self-check runs: a complete record
// read with a small buffer, and a record read while it is still being filled. Each takes
// the test's configuration and the byte size of one event record; a broken contract fails
// a TestCheck. Also the routines with which every enumerator check builds its data.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostRecordData.h"
#include "selfcheck/EnumTestConfig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stdtests {

void TestNextOffline(const EnumTestConfig& config, int32_t eventSize);
void TestNextOnline(const EnumTestConfig& config, int32_t eventSize);

// A new, empty host record-data object with one reference for the caller; null when the
// host cannot make one.
void NewDataObject(IHostRecordData** data);
// The same, held; a failed check when the host made none.
ComRef<IHostRecordData> NewDataObject();
// Each expression installed, in order, as a formula on a new calculated channel of data:
// the first is "vch1".
void AddCalcChannels(const std::vector<std::wstring>& expressions, IUnknown* data);
// A start position in data that is still being filled, mapped through the host.
int32_t MapStartTick(int32_t record, int32_t tick, IHostRecordData* data);

} // namespace stdtests

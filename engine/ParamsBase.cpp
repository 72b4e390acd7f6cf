#include "engine/ParamsBase.h"

#include <cmath>

namespace EEH3 {

namespace {

int32_t SaturateRound(double x)
{
    if (x > 2147483647.0)
        return INT32_MAX;
    if (x < -2147483648.0)
        return INT32_MIN;
    if (std::isnan(x))
        return 0;
    const double r = x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
    if (r >= 2147483647.0)
        return INT32_MAX;
    if (r <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

} // namespace

ParamsBase::ParamsBase(const ParamsBase& other)
    : ParamsBaseAutoCopy(other),
      mLimits(other.mLimits),
      mArgumentInteger(other.mArgumentInteger),
      mSourceCount(other.mSourceCount),
      mTickInterval(other.mTickInterval),
      mRecord(other.mRecord),
      mDataFile(other.mDataFile)
{
}

void ParamsBase::ReadRegion(std::wistream& in, Limits& limits)
{
    double v[4] = {0.0, 0.0, 2147483647.0, 2147483647.0};
    for (double& x : v) {
        double read = 0.0;
        if (!(in >> read))
            break;
        x = read;
    }
    limits.mLimitStartRecord = SaturateRound(v[0]);
    limits.mLimitStartTick = SaturateRound(v[1]);
    limits.mLimitEndRecord = SaturateRound(v[2]);
    limits.mLimitEndTick = SaturateRound(v[3]);
    if (limits.mLimitStartRecord < 0)
        limits.mLimitStartRecord = 0;
    if (limits.mLimitStartTick < 0)
        limits.mLimitStartTick = 0;
    if (limits.mLimitEndRecord < 0)
        limits.mLimitEndRecord = kRecordEndOffset;
    if (limits.mLimitEndTick < 0)
        limits.mLimitEndTick = kRecordEndOffset;
}

int32_t ParamsBase::MsToTicks(double ms, double tickInterval)
{
    const double ticks = ms * 0.001 / tickInterval;
    if (std::isnan(ticks))
        return 0;
    const double r = std::trunc(ticks + 0.5);
    if (r >= 2147483647.0)
        return INT32_MAX;
    if (r <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

void ParamsBase::ReadValuesAndRegion(std::wistream& in, NX::ParamHelper& values)
{
    values.ReadValues(in);
    ReadRegion(in, mLimits);
}

void ParamsBase::WriteValuesAndLimits(std::wostream& out, NX::ParamHelper& values)
{
    for (int i = 0, n = values.GetCount(); i < n; ++i) {
        double v = 0.0;
        values.AccessParam(i, &v, false);
        NX::ParamHelper::WriteNumber(out, v);
        out << L' ';
    }
    WriteLimits(out);
}

void ParamsBase::WriteLimits(std::wostream& out)
{
    const int32_t limits[] = {mLimits.mLimitStartRecord, mLimits.mLimitStartTick, mLimits.mLimitEndRecord,
                              mLimits.mLimitEndTick};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            out << L' ';
        NX::ParamHelper::WriteNumber(out, static_cast<double>(limits[i]));
    }
    out << L'\0';
}

} // namespace EEH3

// The argument lists that the expression builder writes: each set is an enumerator's own
// parameter set, filled from the settings. They write their numbers as every builder text is
// written (ExpressionNumber), so that the texts do not depend on the value's last bits; the
// enumerators' own texts stay exact.
#pragma once

#include "engine/CAPPWF.h"
#include "engine/CalcAMax.h"
#include "engine/CalcBase.h"
#include "engine/CalcBase2.h"
#include "engine/CalcBulk.h"
#include "engine/ERStimDet.h"
#include "engine/PSCalcBase.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace NX {

namespace Doc {
class SettingsCollection;
}

// A number of an expression text: classic notation, six significant digits in the general
// form ("0.0005", "1000", "2e+09").
std::wstring ExpressionNumber(double value);

// A setting's value as a number: an on/off setting gives 1 or 0. A setting of the current
// channel's group reads its default while that group does not exist yet.
double SettingNumber(const Doc::SettingsCollection& settings, int32_t id);
bool SettingFlag(const Doc::SettingsCollection& settings, int32_t id);

template <class Base> class BuilderParamSet : public Base
{
public:
    void WriteArgumentList(std::wostream& out) override
    {
        for (int i = 0, n = this->GetCount(); i < n; ++i) {
            double value = 0.0;
            this->AccessParam(i, &value, false);
            if (i > 0)
                out << L", ";
            out << ExpressionNumber(value);
        }
    }

protected:
    BuilderParamSet() = default;
    void SetValue(int index, double value) { this->AccessParam(index, &value, true); }
};

// Without settings every set keeps -1 everywhere, which each enumerator reads as its defaults.
class EStimDetParams : public BuilderParamSet<Enum::ERStimDet::StimDetParams>
{
public:
    explicit EStimDetParams(const Doc::SettingsCollection* settings);
};

class EBaseParams : public BuilderParamSet<Enum::CalcBase::BaseParams>
{
public:
    explicit EBaseParams(const Doc::SettingsCollection* settings);
};

class EAMaxParams : public BuilderParamSet<Enum::CalcAMax::AMaxParams>
{
public:
    explicit EAMaxParams(const Doc::SettingsCollection* settings);
};

class EBase2Params : public BuilderParamSet<Enum::CalcBase2::Base2Params>
{
public:
    explicit EBase2Params(const Doc::SettingsCollection* settings);
};

class EBulkParams : public BuilderParamSet<Enum::CalcBulk::BulkParams>
{
public:
    explicit EBulkParams(const Doc::SettingsCollection* settings);
};

class EPSCalcParams : public BuilderParamSet<Enum::PSCalc::PSCalcParams>
{
public:
    explicit EPSCalcParams(const Doc::SettingsCollection* settings);
};

class ECAPPeakWidthFilterParams
    : public BuilderParamSet<Enum::CalcCAPPeakWidthFilter::CAPPeakWidthFilterParams>
{
public:
    explicit ECAPPeakWidthFilterParams(const Doc::SettingsCollection* settings);
};

} // namespace NX

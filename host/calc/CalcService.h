// The host's calculation service and its formula-source class: the service makes channel
// settings and unit objects; the class makes formula sources (FormulaSource) over the
// expression language, with the module's functions taken from the class objects registered
// with the framework when the source is made.
#pragma once

#include "host/calc/FunctionTable.h"
#include "host/com/ComObject.h"
#include "host/framework/Framework.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcService.h"

#include <memory>

namespace Host::Calc {

// {5180D8B8-5FAC-412C-B29F-018FAF4A1788}: the host class of formula sources.
inline constexpr GUID kFormulaSourceClassGUID = {
    0x5180D8B8, 0x5FAC, 0x412C, {0xB2, 0x9F, 0x01, 0x8F, 0xAF, 0x4A, 0x17, 0x88}};

// A unit (prefix code and text) with a channel's range; what slots 3 and 17 hand out.
class UnitObject : public ComObject<IHostUnitInfo>
{
public:
    UnitObject(LONG prefixCode, std::wstring unit, const HostChannelRange& range);

    HRESULT STDMETHODCALLTYPE GetUnit(LONG* prefixCode, IAutoKVTString** unit) override;
    HRESULT STDMETHODCALLTYPE GetRange(HostChannelRange* range) override;

private:
    LONG mPrefixCode;
    std::wstring mUnit;
    HostChannelRange mRange;
};

class CalcService : public ComObject<ICalcService>
{
public:
    explicit CalcService(ObjectFactory& objects) : mObjects(objects) {}

    // The module's functions as registered now.
    std::shared_ptr<const FunctionTable> Functions() const;

    HRESULT STDMETHODCALLTYPE CreateChannelSettings(LONG reserved, const HostChannelRange* range,
                                                    IAutoKVTString* unit, LONG reserved2, LONG reserved3,
                                                    IUnknown** settings) override;
    HRESULT STDMETHODCALLTYPE CreateUnitObject(LONG prefixCode, IAutoKVTString* unit, LONG reserved,
                                               IUnknown** object) override;

private:
    ObjectFactory& mObjects; // the framework's; it holds this service
};

class FormulaSourceClass : public ComObject<ICalcEnumClass2>
{
public:
    FormulaSourceClass(CalcService& service, unsigned long classId) : mService(&service), mClassId(classId) {}

    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override;
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID* category) override;
    HRESULT STDMETHODCALLTYPE GetFunctionName(IAutoKVTString** name) override;
    HRESULT STDMETHODCALLTYPE GetDescription(IAutoKVTString** description) override;
    HRESULT STDMETHODCALLTYPE GetReserved(long* value) override;
    HRESULT STDMETHODCALLTYPE Reserved10(void*, void*, void*, void*, void*, void*, void** out) override;
    HRESULT STDMETHODCALLTYPE CreateEnum(IHostDataFile* dataFile, ICalcEnum** calcEnum) override;
    HRESULT STDMETHODCALLTYPE CreateEnumAggregated(IUnknown* outer, IHostDataFile* dataFile,
                                                   IUnknown** object) override;

protected:
    void* FindInterface(REFIID iid) override;

private:
    ComRef<CalcService> mService;
    unsigned long mClassId;
};

// Registers the calculation service (type id of kCalcServiceGUID), the formula-source class
// (type id of kFormulaSourceClassGUID) and the formula calculation classes
// (InstallFormulaCalculations) with the framework.
HRESULT InstallCalcService(Framework& framework);

} // namespace Host::Calc

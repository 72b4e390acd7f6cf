// The class object of an expression function: names the function for the host and makes its
// enumerators.
#pragma once

#include "platform/hostapi/IHUXClassObject.h"
#include "platform/hostapi/IKVTString.h"

struct ICalcEnum;
struct IHostDataFile;

// {C2148D65-0673-4E91-8408-110A236AF7A6}: the category of every expression function.
inline constexpr GUID kCalcEnumCategory = {
    0xC2148D65, 0x0673, 0x4E91, {0x84, 0x08, 0x11, 0x0A, 0x23, 0x6A, 0xF7, 0xA6}};

struct ICalcEnumClass2 : public IHUXClassObject
{
    virtual HRESULT STDMETHODCALLTYPE GetFunctionName(IAutoKVTString** name) = 0;       // 7
    virtual HRESULT STDMETHODCALLTYPE GetDescription(IAutoKVTString** description) = 0; // 8
    virtual HRESULT STDMETHODCALLTYPE GetReserved(long* value) = 0;                     // 9
    // Slot 10: not implemented by the module; clears the out pointer.
    virtual HRESULT STDMETHODCALLTYPE Reserved10(void* a, void* b, void* c, void* d, void* e, void* f,
                                                 void** out) = 0;
    // Slot 11: a plain enumerator over the data file, by its ICalcEnum face.
    virtual HRESULT STDMETHODCALLTYPE CreateEnum(IHostDataFile* dataFile, ICalcEnum** calcEnum) = 0;
    // Slot 12: an enumerator aggregated by outer (its non-delegating IUnknown), or a plain one
    // by its IUnknown when outer is null.
    virtual HRESULT STDMETHODCALLTYPE CreateEnumAggregated(IUnknown* outer, IHostDataFile* dataFile,
                                                           IUnknown** object) = 0;
};
NORVEX_HOSTAPI_IID(ICalcEnumClass2, 0x0250C73C, 0x5F6F, 0x4AC1, 0x93, 0xCB, 0xCC, 0x6F, 0x4A, 0xE3, 0x9F,
                   0x08)

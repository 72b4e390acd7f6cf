// Base of every enumerator of the expression functions: the ICalcEnum face (also the
// object's IUnknown) and the IEnumEventEx face, with the data file and the class object that
// made it.
#pragma once

#include "engine/SimpleUnknownImp2.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHUXClassObject.h"

struct IHostDataFile;

namespace CalcEnums {

// {6E1B7C2A-3F4D-4B8E-9A51-2C7D0E8F4B13}: asked of an event stream to learn whether it is one
// of this module's enumerators; only they answer it, with their CalcEnumEventBase.
inline constexpr IID IID_ModuleCalcEnum = {
    0x6E1B7C2A, 0x3F4D, 0x4B8E, {0x9A, 0x51, 0x2C, 0x7D, 0x0E, 0x8F, 0x4B, 0x13}};

class CalcEnumEventBase : public SimpleUnknownImp2<ICalcEnum, IEnumEventEx, 1>
{
public:
    // Neither is reference-counted: the data file outlives the enumerators the host makes
    // for it, and class objects are statics.
    CalcEnumEventBase(IHostDataFile* dataFile, IHUXClassObject* classObject)
        : mDataFile(dataFile), mClassObject(classObject)
    {
    }

    HRESULT STDMETHODCALLTYPE GetClassId(long* classId) override;
    HRESULT STDMETHODCALLTYPE GetClassObject(IHUXClassObject** classObject) override;

    // Slots the host never needs of the hand-written enumerators; the template enumerator
    // and the selector give answers of their own.
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved6(long, long, long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10(long* out) override
    {
        if (out)
            *out = 0;
        return E_NOTIMPL;
    }

    IHostDataFile* GetDataFile() const { return mDataFile; }

    // The module's enumerator behind an event stream, or null for a foreign stream.
    static CalcEnumEventBase* FromStream(IEnumEventEx* stream);

protected:
    CalcEnumEventBase(const CalcEnumEventBase& other) = default;

    void* InternalQueryInterface(REFIID iid) override;

    IHostDataFile* mDataFile;
    IHUXClassObject* mClassObject;
};

} // namespace CalcEnums

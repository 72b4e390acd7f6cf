// The part of every function's class object that only reads its descriptor: the names and
// ids the framework asks for. The class objects are statics: AddRef and Release do nothing.
#pragma once

#include "engine/CalcEnumDescriptor.h"
#include "hostclient/HUXClassObject.h"
#include "platform/hostapi/ICalcEnumClass2.h"

namespace CalcEnums {

class CalcEnumClassBase2 : public ICalcEnumClass2, public HUXClassObject
{
public:
    explicit CalcEnumClassBase2(CalcEnumDescriptor& descriptor) : mDescriptor(&descriptor) {}

    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IHUXClassObject
    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override;
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID* category) override;

    // ICalcEnumClass2
    HRESULT STDMETHODCALLTYPE GetFunctionName(IAutoKVTString** name) override;
    HRESULT STDMETHODCALLTYPE GetDescription(IAutoKVTString** description) override;
    HRESULT STDMETHODCALLTYPE GetReserved(long* value) override;
    HRESULT STDMETHODCALLTYPE Reserved10(void*, void*, void*, void*, void*, void*, void** out) override;

    // HUXClassObject
    IHUXClassObject* GetClassObject() override { return this; }

    const CalcEnumDescriptor& GetDescriptor() const { return *mDescriptor; }
    // The function's type id, computed through the framework's type registry on first use
    // (throws XKVT when the registry cannot be reached).
    unsigned long GetTypeId();

protected:
    ~CalcEnumClassBase2() override = default;

    CalcEnumDescriptor* mDescriptor;
};

} // namespace CalcEnums

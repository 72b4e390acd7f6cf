// The host's record-data factory: the class object that makes new, empty data objects
// (DataFile) for anyone who wants to fill one, such as a module's test data adder.
#pragma once

#include "host/com/ComObject.h"
#include "host/framework/Framework.h"
#include "platform/hostapi/IHUXClassObject.h"

namespace Host {

// {B0A0C0F3-5CE1-4496-9C30-593AF1BA0C97}: the factory's type (its class id: index << 16).
inline constexpr GUID kRecordDataFactoryGUID = {
    0xB0A0C0F3, 0x5CE1, 0x4496, {0x9C, 0x30, 0x59, 0x3A, 0xF1, 0xBA, 0x0C, 0x97}};

class RecordDataFactory : public ComObject<IGenericClassObject>
{
public:
    explicit RecordDataFactory(unsigned long classId) : mClassId(classId) {}

    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override;
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID* category) override;
    // A data object without channels or records; not aggregatable.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;

protected:
    void* FindInterface(REFIID iid) override;

private:
    unsigned long mClassId;
};

// Registers the factory's class object with the framework.
HRESULT InstallRecordDataFactory(Framework& framework);

} // namespace Host

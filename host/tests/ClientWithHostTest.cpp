// The module's side against the stand-in host: accessors, type ids, record-data objects.
#include "host/com/ComObject.h"
#include "host/data/DataFile.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/SourceDataObject.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHUXClassObject.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientWithHost, AccessorsReachTheHostsObjects)
{
    Host::Framework& framework = HostTests::TheHost().GetFramework();
    EXPECT_EQ(static_cast<IObjectFactory*>(&framework.Objects()), ObjectFactoryAccessor::Get());
    EXPECT_EQ(static_cast<ITypeRegistry*>(&framework.Types()), TypeRegistryAccessor::Get());
    EXPECT_EQ(static_cast<IMessageFactory*>(&framework.MessageClasses()), MessageFactoryAccessor::Get());
    EXPECT_EQ(static_cast<IObserverRegistry*>(&framework.Observers()), ObserverRegistryAccessor::Get());
    EXPECT_EQ(static_cast<IUnitTestRegistry*>(&HostTests::TheHost().GetTestRegistry()),
              UnitTestRegistryAccessor::Get());

    ComRef<IUnknown> service;
    framework.Objects().GetObject(kServicePropertyKey, IID_IPropertyKeyService,
                                  reinterpret_cast<void**>(service.Out()));
    EXPECT_EQ(service.Get(), PropertyKeyServiceAccessor::Get());
}

TEST(ClientWithHost, TypeIdsAreTheRegistrysIndexShifted)
{
    const unsigned long index = HostTests::TheHost().GetFramework().Types().IndexOf(NX::NXDocGUID);
    EXPECT_EQ(index << 16, GetNXDocTypeId());
    EXPECT_EQ(GetNXDocTypeId(), NXAnalyzeMsgId::GetId());
    EXPECT_EQ((index << 16) | 1, GetNXDocCommandId1());
    EXPECT_EQ(GetNXDocCommandId1(), NXCopyToDataSheetMsgId::GetId());
    EXPECT_EQ((index << 16) | 12, GetNXDocCommandId12());

    const unsigned long events = HostTests::TheHost().GetFramework().Types().IndexOf(kHostDocEventGUID);
    HostNotificationKey key{};
    GetHostDocEventId52(&key, 0x0123456789ABCDEFULL);
    EXPECT_EQ((events << 16) | 52, key.id);
    EXPECT_EQ(0x0123456789ABCDEFULL, key.value);
}

TEST(ClientWithHost, TheHostsRecordDataFactoryMakesEmptyDataObjects)
{
    Host::Framework& framework = HostTests::TheHost().GetFramework();
    const unsigned long classId =
        static_cast<unsigned long>(framework.Types().IndexOf(kHostRecordDataFactoryGUID)) << 16;
    ComRef<IHostRecordData> data;
    ASSERT_EQ(S_OK,
              framework.Objects().CreateInstance(nullptr, classId, IID_IHostRecordData, data.OutVoid()));
    LONG records = -1, channels = -1;
    EXPECT_EQ(S_OK, data->GetRecordCount(0, &records));
    EXPECT_EQ(S_OK, data->GetChannelCount(&channels));
    EXPECT_EQ(0, records);
    EXPECT_EQ(0, channels);
    // A data object to fill, with the sampling sink behind its sample target.
    ComRef<IUnknown> target;
    EXPECT_EQ(S_OK, data->QueryInterface(IID_IHostSampleTarget, target.OutVoid()));
    ComRef<IUnknown> outer;
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              framework.Objects().CreateInstance(data.Get(), classId, IID_IUnknown, outer.OutVoid()));
}

// Makes the counted objects that stand for record data here.
class RecordData : public Host::DataFile
{
public:
    RecordData() { ++sAlive; }
    ~RecordData() override { --sAlive; }
    static inline int sAlive = 0;
};

class RecordDataClass : public Host::ComObject<IGenericClassObject>
{
public:
    int made = 0;

    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override
    {
        *classId = TypeIdClass<&kHostRecordDataFactoryGUID, 0>::GetTypeId();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override
    {
        return *category = nullptr, S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override { return *name = nullptr, S_OK; }
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        ++made;
        ComRef<RecordData> data;
        data = ComRef<RecordData>::Adopt(new RecordData);
        return data->QueryInterface(iid, object);
    }

protected:
    void* FindInterface(REFIID iid) override
    {
        if (iid == IID_IHUXClassObject)
            return static_cast<IHUXClassObject*>(this);
        return ComObject::FindInterface(iid);
    }
};

TEST(ClientWithHost, SourceDataObjectsComeFromTheRecordDataFactory)
{
    ComRef<RecordDataClass> factory;
    factory = ComRef<RecordDataClass>::Adopt(new RecordDataClass);
    ASSERT_EQ(S_OK, ObjectFactoryAccessor::Get()->RegisterClassObject(factory.Get()));

    ComRef<IHostRecordData> data;
    MakeSourceDataObject(data);
    ASSERT_NE(nullptr, data.Get());
    EXPECT_EQ(1, RecordData::sAlive);
    MakeSourceDataObject(data); // the one held before is released
    EXPECT_EQ(1, RecordData::sAlive);
    EXPECT_EQ(2, factory->made);

    IHostRecordData* raw = nullptr;
    GetSourceDataObject(&raw);
    ASSERT_NE(nullptr, raw);
    EXPECT_EQ(2, RecordData::sAlive);
    raw->Release();
    GetSourceDataObject(nullptr);
    EXPECT_EQ(4, factory->made);
    EXPECT_EQ(1, RecordData::sAlive);
    data.Reset();
    EXPECT_EQ(0, RecordData::sAlive);
}

} // namespace

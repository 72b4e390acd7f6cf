// The stand-in's framework parts that module objects aggregate follow the aggregation rules as
// a real host's do: each asks its outer object for a face while it is made, keeps it without
// a reference, and takes that reference again before it lets the face go in its destructor.
// A module object that is not whole while its part is made, or that re-enters its own
// destruction when the part touches it, fails here as it would in a real host.
#include "host/tests/CalcHostSetup.h"
#include "host/tests/DocViewServicesForTests.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/FrameworkIds.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/hostapi/IDocView.h"
#include "platform/hostapi/IHUXClassObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// An outer object that logs what is asked of it.
class LoggingOuter : public IUnknown
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        log.push_back("QueryInterface");
        if (iid != IID_IUnknown)
            return *object = nullptr, E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        log.push_back("AddRef");
        return ++refs;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        log.push_back("Release");
        return --refs;
    }

    ULONG refs = 1;
    std::vector<std::string> log;
};

TEST(AggregationRules, EveryPartTouchesItsOuterWhenMadeAndWhenItGoes)
{
    HostTests::DocViewServices();
    HostTests::PrepareCalcHost();
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    ASSERT_NE(nullptr, factory);

    const std::vector<std::pair<const char*, std::function<IUnknown*(IUnknown*)>>> parts = {
        {"document site",
         [&](IUnknown* outer) {
             ComRef<IDocumentSiteFactory> sites;
             factory->GetObject(kServiceDocumentSiteFactory, IID_IDocumentSiteFactory, sites.OutVoid());
             IUnknown* site = nullptr;
             EXPECT_EQ(S_OK, sites->CreateSite(nullptr, nullptr, outer, 0, &site));
             return site;
         }},
        {"document class site",
         [&](IUnknown* outer) {
             ComRef<IDocClassSiteFactory> sites;
             factory->GetObject(kServiceDocClassSiteFactory, IID_IDocClassSiteFactory, sites.OutVoid());
             IUnknown* site = nullptr;
             EXPECT_EQ(S_OK, sites->CreateSite(&site, outer, 0));
             return site;
         }},
        {"view class site",
         [&](IUnknown* outer) {
             ComRef<IGenericClassObject> generic;
             factory->GetObject(kServiceGenericClassObject, IID_IGenericClassObject, generic.OutVoid());
             IUnknown* site = nullptr;
             EXPECT_EQ(S_OK, generic->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&site)));
             return site;
         }},
        {"channel calculation part",
         [&](IUnknown* outer) {
             IUnknown* part = nullptr;
             EXPECT_EQ(S_OK, factory->CreateInstance(outer, TypeIdClass<&kHostPropertyGUID, 17>::GetTypeId(),
                                                     IID_IUnknown, reinterpret_cast<void**>(&part)));
             return part;
         }},
    };
    for (const auto& [name, make] : parts) {
        SCOPED_TRACE(name);
        LoggingOuter outer;
        IUnknown* inner = make(&outer);
        ASSERT_NE(nullptr, inner);
        // Asked while the part was made, its reference given back at once.
        EXPECT_EQ((std::vector<std::string>{"QueryInterface", "AddRef", "Release"}), outer.log);
        EXPECT_EQ(1u, outer.refs);
        outer.log.clear();
        inner->Release();
        EXPECT_EQ((std::vector<std::string>{"AddRef", "Release"}), outer.log);
        EXPECT_EQ(1u, outer.refs);
    }
}

} // namespace

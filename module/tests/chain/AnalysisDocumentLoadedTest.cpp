// The analysis document as the loaded module makes it through its registered document class,
// on the stand-in's data document over a synthetic recording: its formula objects, its parts,
// how it is found on its host document, and the comments of a detector's events.
#include "document/EventDataCommentTP.h"
#include "document/NXDoc.h"
#include "host/DataDocumentFactory.h"
#include "host/calc/EvalCommand.h"
#include "host/data/DataFile.h"
#include "host/data/SyntheticRecording.h"
#include "host/docview/DocViewServices.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/EventDataCommentSource.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "module/tests/LoadedModuleEnvironment.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostFormulaSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads the count through a balanced pair: Release returns what is left after the temporary
// reference is gone, so an object held once gives 1. The object must be non-null and held
// elsewhere, or the Release would destroy it.
ULONG CountOfReferences(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// Gives each test a fresh recording, data file and host document, with the module's document
// already opened on it. Members are destroyed in reverse order, so the module's document and its
// class are let go before the host document and the file.
class LoadedAnalysisDocument : public testing::Test
{
protected:
    void SetUp() override
    {
        Host::Framework& framework = ModuleTests::Loaded().host->GetFramework();
        // The framework's document sites, once for the process.
        ModuleTests::InstallDocViewServicesOnce();
        // The recipe lookup is dereferenced unchecked, so a recipe named "ap" must exist.
        Host::SyntheticRecording ap = Host::GenerateSynthetic(*Host::Calc::SyntheticRecipeNamed(L"ap"));
        known = ap.events;
        file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(ap.recording)));
        host = Host::CreateDataDocument(framework, file);
        documentClass = framework.Objects().Find(GetNXDocTypeId());
        ASSERT_TRUE(documentClass);
        document = host->OpenModuleDocument(documentClass.Get());
        ASSERT_TRUE(document);
    }
    void TearDown() override
    {
        // A failed assertion in SetUp skips the test body but still runs TearDown, so document can
        // be empty here. It is also empty when a test has closed it itself.
        if (document)
            host->CloseModuleDocument(document.Get());
    }

    // Asks the file anew on each call, so lists taken before and after a step can be compared.
    std::vector<LONG> ObjectIds() const { return file->GetObjects().Ids(); }

    std::vector<Host::SyntheticEvent> known;
    ComRef<Host::DataFile> file;
    ComRef<Host::DataDocument> host;
    ComRef<IUnknown> documentClass;
    ComRef<ICustomDocument> document;
};

TEST_F(LoadedAnalysisDocument, KeepsItsThreeFormulaObjectsAcrossAttachedAndDeletesThemWhenDetached)
{
    // These objects date from the opening in SetUp, before Attached is called.
    const std::vector<LONG> made = ObjectIds();
    ASSERT_EQ(3u, made.size());
    EXPECT_EQ(L"Norvex (Channel 1)", file->GetObjects().Find(made[1])->Title());
    EXPECT_EQ(L"", file->GetObjects().Find(made[0])->Title());

    ComRef<ICustomDocument2> attached;
    ASSERT_EQ(S_OK, document->QueryInterface(IID_ICustomDocument2, attached.OutVoid()));
    ASSERT_EQ(S_OK, attached->Attached());
    EXPECT_EQ(made, ObjectIds());

    // The extra interface reference goes first, so that the close does not meet one still held by
    // this test.
    attached = ComRef<ICustomDocument2>();
    host->CloseModuleDocument(document.Get());
    // Emptying the member also keeps TearDown from closing the document a second time.
    document = ComRef<ICustomDocument>();
    EXPECT_TRUE(ObjectIds().empty());
}

TEST_F(LoadedAnalysisDocument, OnlineSinkIsItsOnlySubObject)
{
    struct Case
    {
        unsigned long index, kind;
        HRESULT result;
    };
    // Only index 0 with kind 2 yields an object; changing either one gives S_FALSE. That is a
    // success code too, so the exact result is compared.
    for (const Case& c : {Case{0, 2, S_OK}, Case{1, 2, S_FALSE}, Case{0, 1, S_FALSE}}) {
        // Starts at a value other than 0, so the check below proves that the call wrote it, even
        // when it returns S_FALSE.
        unsigned long value = 9;
        ComRef<IUnknown> object;
        EXPECT_EQ(c.result, document->GetSubObject(c.index, c.kind, &value, object.Out()))
            << c.index << c.kind;
        EXPECT_EQ(0u, value);
        EXPECT_EQ(c.result == S_OK, static_cast<bool>(object));
        if (object) {
            ComRef<IOnlineDataSink> sink;
            EXPECT_EQ(S_OK, object->QueryInterface(IID_IOnlineDataSink, sink.OutVoid()));
        }
    }
}

TEST_F(LoadedAnalysisDocument, FoundOnItsHostDocumentAndNowhereElse)
{
    IUnknown* hostFace = static_cast<IHostDocument*>(host.Get());
    // Baselines for the checks below, taken before the first lookup.
    const ULONG documentCount = CountOfReferences(document.Get());
    const ULONG hostCount = CountOfReferences(hostFace);

    ComRef<NX::Doc::NXDoc> found = NX::Doc::FindNXDoc(hostFace);
    ASSERT_TRUE(found);
    ComRef<NX::Doc::INXDocInterface> face;
    ASSERT_EQ(S_OK, document->QueryInterface(NX::Doc::IID_INXDocInterface, face.OutVoid()));
    EXPECT_EQ(static_cast<NX::Doc::NXDoc*>(face.Get()), found.Get());
    // Released before counting, so the one extra reference can only be the one held by found.
    face = ComRef<NX::Doc::INXDocInterface>();
    EXPECT_EQ(documentCount + 1, CountOfReferences(document.Get()));

    // Asked again into the same owner, the held one is let go.
    found = NX::Doc::FindNXDoc(hostFace);
    EXPECT_EQ(documentCount + 1, CountOfReferences(document.Get()));
    found.Reset();
    EXPECT_EQ(documentCount, CountOfReferences(document.Get()));

    // A data document without the module's document, the data file, and nothing.
    auto other = Host::CreateDataDocument(ModuleTests::Loaded().host->GetFramework(), file);
    // This second host document shares the same data file, so a lookup that matched by file
    // instead of by host document would wrongly succeed.
    IUnknown* otherFace = static_cast<IHostDocument*>(other.Get());
    const ULONG otherCount = CountOfReferences(otherFace);
    for (IUnknown* elsewhere : {otherFace, static_cast<IUnknown*>(static_cast<IHostDataFile*>(file.Get())),
                                static_cast<IUnknown*>(nullptr)}) {
        EXPECT_FALSE(NX::Doc::FindNXDoc(elsewhere));
    }
    // Failed lookups must leave the counts balanced as well.
    EXPECT_EQ(otherCount, CountOfReferences(otherFace));
    EXPECT_EQ(hostCount, CountOfReferences(hostFace));
    EXPECT_EQ(documentCount, CountOfReferences(document.Get()));
}

TEST_F(LoadedAnalysisDocument, DetectorEventsLinkedToTheChannelGiveCommentsOfTheirDrawClass)
{
    LONGLONG reference = kUnsetReference;
    ASSERT_EQ(S_OK, file->GetObjects().CreateObject(0, 0, 0, nullptr, &reference));
    ASSERT_TRUE(InstallChannelCalc(static_cast<IHostDataFile*>(file.Get()),
                                   TypeIdClass<&kFormulaCalcGUID, 0>::GetTypeId(),
                                   KVT::String(L"cappeakdet( ch1, 0.02 )"), KVT::String(), reference));
    // The link needs the object's index, taken from the reference that CreateObject filled in.
    LinkCalcChannel(static_cast<IHostDataFile*>(file.Get()), ReferenceIndex(reference), 0);

    EventDataCommentSource source(static_cast<IHostRecordData*>(file.Get()), 0,
                                  MakeChannelReference(0, kRefKindChannel), 0);
    // The file also holds the three objects made by the module's document, yet only the detector
    // linked above counts.
    ASSERT_EQ(1u, source.GetIteratorCount());
    IDrevikComment* made = nullptr;
    ASSERT_EQ(S_OK, source.CreateComment(&made));
    ASSERT_NE(nullptr, made);
    // Both downcasts are unchecked and rely on the source creating this very class. Adopt takes
    // over the reference handed out by CreateComment.
    auto comment = ComRef<DrevikClient::EventDataCommentTP>::Adopt(
        static_cast<DrevikClient::EventDataCommentTP*>(static_cast<IDrevikCommentEx*>(made)));
    // A peak of the detector: green, numbered 0 as no analysis holds it yet.
    EXPECT_EQ(0x21AC7Au, comment->GetColour());
    EXPECT_EQ(L"NX: Peak 0", comment->GetText().ToWString());
    LONG drawType = 0;
    ASSERT_EQ(S_OK, comment->GetDrawType(&drawType));
    EXPECT_EQ(static_cast<LONG>(TypeIdClass<&NX::NXEventDrawGUID, 0>::GetTypeId()), drawType);
    LONGLONG position = 0;
    ASSERT_EQ(S_OK, comment->GetEventPosition(&position));
    ASSERT_FALSE(known.empty());
    EXPECT_EQ(0, HostPositionRecord(position));
    // The detector may place the peak up to two ticks from the generated one: for tick 1000, 998
    // to 1002 pass.
    EXPECT_NEAR(known[0].tick, HostPositionTick(position), 2);
}

} // namespace

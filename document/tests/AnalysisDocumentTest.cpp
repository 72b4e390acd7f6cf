// The analysis document on the stand-in host's data document, opened through its document
// class as the host opens it: its formula objects, its part in the analysis manager, and its
// settings stream handed to the host and brought back.
#include "document/NXDoc.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "document/tests/DocumentTestHost.h"
#include "document/tests/OpenedDocument.h"
#include "host/docview/AnalysisManager.h"
#include "host/docview/DocumentSites.h"
#include "base/BinIStream.h"
#include "platform/hostapi/ComRef.h"
#include "tableview/TableViewMgr.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace Id = NX::Doc::Id;

constexpr int32_t kFormulaIds[] = {Id::kTickSourceObject, Id::kDetectorObject, Id::kCalculationObject};

class AnalysisDocument : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(opened.IsOpen());
        ASSERT_NE(nullptr, Host::DocumentSite::Of(document.Get()));
    }

    NX::Doc::NXDoc& Doc() { return opened.Doc(); }
    Host::AnalysisManager& Manager() { return *host->Manager(); }
    Host::DocumentSite& Site() { return *Host::DocumentSite::Of(document.Get()); }
    std::vector<LONG> ObjectIds() { return host->File().GetObjects().Ids(); }
    std::vector<LONG> StoredIds()
    {
        std::vector<LONG> ids;
        for (int32_t id : kFormulaIds)
            ids.push_back(static_cast<LONG>(Doc().GetSettings().GetLong(id)->mValue));
        return ids;
    }
    // Registered with the manager by the first ready event, its stream with the host.
    void Register()
    {
        ASSERT_EQ(S_OK, host->SendDocumentReady(3, 3, 7));
        ASSERT_EQ(1u, Manager().Clients().size());
        Doc().MarkModified();
    }

    // On the framework's document sites, closed again at the end unless a test closed it.
    DocumentTests::OpenedDocument opened{false};
    ComRef<Host::DataDocument>& host = opened.host;
    ComRef<ICustomDocClass>& documentClass = opened.documentClass;
    ComRef<ICustomDocument>& document = opened.document;
};

// A document class that makes no document: the fixture says so, and a test that asks for the
// document all the same fails by an exception, not by ending the program.
TEST(OpenedDocumentFixture, ADocumentThatDidNotOpenFailsItsTestAndTheProgramRunsOn)
{
    DocumentTests::OpenedDocument opened(true, ComRef<ICustomDocClass>());
    EXPECT_FALSE(opened.IsOpen());
    EXPECT_THROW(opened.Doc(), std::runtime_error);
}

TEST_F(AnalysisDocument, FormulaObjectsAreMadeOnceAndOnlyMissingOnesAgain)
{
    const std::vector<LONG> made = ObjectIds();
    ASSERT_EQ(3u, made.size());
    EXPECT_EQ(made, StoredIds());
    EXPECT_EQ(L"Norvex (Channel 1)", host->File().GetObjects().Find(made[1])->Title());

    // Attached again, as Restore runs it: the objects in the file are the analysis's own.
    ComRef<ICustomDocument2> attached;
    ASSERT_EQ(S_OK, document->QueryInterface(IID_ICustomDocument2, attached.OutVoid()));
    ASSERT_EQ(S_OK, attached->Attached());
    EXPECT_EQ(made, ObjectIds());

    // One that the user deleted is made again, alone.
    KVT::String key(host->File().GetObjects().Find(made[2])->Key().c_str());
    ASSERT_EQ(S_OK, host->File().GetObjects().DeleteObject(0, key.GetInterface()));
    ASSERT_EQ(S_OK, attached->Attached());
    const std::vector<LONG> after = ObjectIds();
    ASSERT_EQ(3u, after.size());
    EXPECT_EQ(made[0], after[0]);
    EXPECT_EQ(made[1], after[1]);
    EXPECT_NE(made[2], after[2]);
    EXPECT_EQ(after, StoredIds());

    host->CloseModuleDocument(document.Get());
    document = ComRef<ICustomDocument>();
    EXPECT_TRUE(ObjectIds().empty());
}

TEST_F(AnalysisDocument, ManagerEventsDiscardAndRestoreTheFormulaObjects)
{
    const std::vector<LONG> made = ObjectIds();
    // Not registered yet: the manager's events leave everything.
    ASSERT_EQ(S_OK, Manager().Discard(0));
    EXPECT_EQ(made, ObjectIds());

    Register();
    ASSERT_EQ(S_OK, Manager().Restore(0));
    EXPECT_EQ(made, ObjectIds());
    ASSERT_EQ(S_OK, Manager().Discard(0));
    EXPECT_TRUE(ObjectIds().empty());
    ASSERT_EQ(S_OK, Manager().Restore(0));
    EXPECT_EQ(3u, ObjectIds().size());
    EXPECT_EQ(ObjectIds(), StoredIds());

    // A client the manager leaves out is not touched.
    Manager().SetActive(Manager().Clients()[0].id, false);
    ASSERT_EQ(S_OK, Manager().Discard(0));
    EXPECT_EQ(3u, ObjectIds().size());
}

TEST_F(AnalysisDocument, FirstReadyEventWithEqualValuesRegistersAsNorvex)
{
    ASSERT_EQ(S_OK, host->SendDocumentReady(1, 2, 3));
    EXPECT_TRUE(Manager().Clients().empty());
    EXPECT_TRUE(Site().ContextRequests().empty());

    ASSERT_EQ(S_OK, host->SendDocumentReady(4, 4, 9));
    ASSERT_EQ(1u, Manager().Clients().size());
    const Host::AnalysisManager::Client& client = Manager().Clients()[0];
    EXPECT_EQ(L"Norvex", client.name);
    EXPECT_EQ(L"Norvex", client.key);
    EXPECT_EQ(client.id, Doc().GetClientId());
    EXPECT_EQ((std::vector<std::pair<ULONG, ULONG>>{{4, 9}}), Site().ContextRequests());
    // Only index 0 gives an object: the document's stream, not loaded.
    ASSERT_EQ(1u, client.persistent.size());
    EXPECT_EQ(0, client.persistent[0].index);
    EXPECT_EQ(VARIANT_FALSE, client.persistent[0].loaded);

    // The second ready event does nothing.
    ASSERT_EQ(S_OK, host->SendDocumentReady(5, 5, 5));
    EXPECT_EQ(1u, Manager().Clients().size());
    EXPECT_EQ(1u, Site().ContextRequests().size());
}

TEST_F(AnalysisDocument, RegionIsReportedOnlyOnceTheStreamIsTheHosts)
{
    ASSERT_EQ(S_OK, host->SendDocumentReady(3, 3, 7));
    ASSERT_EQ(S_OK, Manager().ReportRegion(11));
    EXPECT_TRUE(Manager().Clients()[0].regions.empty());

    Doc().MarkModified();
    NX::Doc::SettingsCollection& settings = Doc().GetSettings();
    settings.SetLong(Id::kRegionStartRecord, 1);
    settings.SetLong(Id::kRegionStartTick, 20);
    settings.SetLong(Id::kRegionEndRecord, 2);
    settings.SetLong(Id::kRegionEndTick, 300);
    ASSERT_EQ(S_OK, Manager().ReportRegion(11));
    const auto& regions = Manager().Clients()[0].regions;
    ASSERT_EQ(1u, regions.size());
    EXPECT_EQ(11u, regions[0].value);
    EXPECT_EQ(MakeHostPosition(1, 20), regions[0].start);
    EXPECT_EQ(MakeHostPosition(2, 300), regions[0].end);
}

TEST_F(AnalysisDocument, MarkModifiedHandsTheStreamToTheHostOnceAndTellsTheManager)
{
    Doc().MarkModified();
    Doc().MarkModified();
    EXPECT_EQ(1, Site().AddStreamCalls());
    ASSERT_EQ(1u, host->File().GetStreams().Entries().size());
    EXPECT_EQ(static_cast<IPersistStreamInit*>(&Doc().GetPersist()),
              host->File().GetStreams().Entries()[0].stream);
    EXPECT_EQ(S_OK, Doc().GetPersist().IsDirty());

    // Registered: each change is the manager's news, unless it leaves the client out.
    ASSERT_EQ(S_OK, host->SendDocumentReady(1, 1, 0));
    Doc().MarkModified();
    EXPECT_EQ(1, Manager().Clients()[0].modified);
    Manager().SetActive(Manager().Clients()[0].id, false);
    Doc().MarkModified();
    EXPECT_EQ(1, Manager().Clients()[0].modified);
    EXPECT_EQ(1, Site().AddStreamCalls());
}

TEST_F(AnalysisDocument, TheTableViewColumnStateTravelsInTheDocumentStream)
{
    TVF_TableViewMgr* manager = Doc().GetTableViewMgr();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, Doc().GetTableViewMgr());
    EXPECT_EQ(100, manager->GetDefaultWidth());
    const uint32_t words[] = {2, 3, 2, 0, 1, 90, 110, 130, 1337};
    std::stringbuf record(std::string(reinterpret_cast<const char*>(words), sizeof words),
                          std::ios::in | std::ios::binary);
    KVT::BinIStream in(&record);
    ASSERT_EQ(S_OK, manager->LoadState(0, &in));

    Doc().MarkModified();
    Host::StreamStore& streams = host->File().GetStreams();
    ASSERT_EQ(S_OK, streams.Save());
    ASSERT_EQ(S_OK, manager->MoveColumn(0, 0, 2));
    ASSERT_EQ(S_OK, streams.Reopen());
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), manager->GetColumnOrder());
    EXPECT_EQ((std::vector<int32_t>{90, 110, 130}), manager->GetStoredWidths());
}

TEST_F(AnalysisDocument, ChangedSettingSurvivesSaveAndReopen)
{
    NX::Doc::SettingsCollection& settings = Doc().GetSettings();
    settings.SetLong(Id::kRegionEndTick, 4321);
    Doc().MarkModified();
    Host::StreamStore& streams = host->File().GetStreams();
    ASSERT_EQ(S_OK, streams.Save());
    ASSERT_TRUE(streams.Entries()[0].stored);
    EXPECT_EQ(S_FALSE, Doc().GetPersist().IsDirty());

    settings.SetLong(Id::kRegionEndTick, 5);
    ASSERT_EQ(S_OK, streams.Reopen());
    EXPECT_EQ(4321, Doc().GetSettings().GetLong(Id::kRegionEndTick)->mValue);
    EXPECT_TRUE(Doc().GetPersist().IsLoaded());

    // The manager learns that the stream came from the file.
    ASSERT_EQ(S_OK, host->SendDocumentReady(2, 2, 2));
    ASSERT_EQ(1u, Manager().Clients()[0].persistent.size());
    EXPECT_EQ(VARIANT_TRUE, Manager().Clients()[0].persistent[0].loaded);

    // A document whose stream the host loaded never hands it over again.
    ComRef<ICustomDocument> second = host->OpenModuleDocument(documentClass.Get());
    ASSERT_TRUE(second);
    ComRef<NX::Doc::INXDocInterface> face;
    ASSERT_EQ(S_OK, second->QueryInterface(NX::Doc::IID_INXDocInterface, face.OutVoid()));
    NX::Doc::NXDoc& loaded = *static_cast<NX::Doc::NXDoc*>(face.Get());
    ComRef<IStream> stored;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stored.Out()));
    const std::vector<BYTE>& bytes = streams.Entries()[0].bytes;
    ASSERT_EQ(S_OK, stored->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr));
    ASSERT_EQ(S_OK, stored->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, loaded.GetPersist().Load(stored.Get()));
    loaded.MarkModified();
    EXPECT_EQ(0, Host::DocumentSite::Of(second.Get())->AddStreamCalls());
    face = ComRef<NX::Doc::INXDocInterface>();
    host->CloseModuleDocument(second.Get());
}

TEST_F(AnalysisDocument, SubObjectsAndTheDocumentFoundOnItsHostDocument)
{
    unsigned long value = 7;
    ComRef<IUnknown> sink;
    EXPECT_EQ(S_OK, document->GetSubObject(0, 2, &value, sink.Out()));
    EXPECT_EQ(0u, value);
    ComRef<IOnlineDataSink> face;
    ASSERT_TRUE(sink);
    EXPECT_EQ(S_OK, sink->QueryInterface(IID_IOnlineDataSink, face.OutVoid()));
    EXPECT_EQ(static_cast<IUnknown*>(face.Get()), sink.Get());
    for (const auto& [index, kind] : {std::pair{1ul, 2ul}, std::pair{0ul, 1ul}}) {
        ComRef<IUnknown> none;
        value = 7;
        EXPECT_EQ(S_FALSE, document->GetSubObject(index, kind, &value, none.Out())) << index << kind;
        EXPECT_EQ(0u, value);
        EXPECT_FALSE(none);
    }

    ComRef<NX::Doc::NXDoc> found = NX::Doc::FindNXDoc(DocumentTests::HostDocument(host));
    EXPECT_EQ(&Doc(), found.Get());
}

} // namespace

// The module's analysis document opened, as the host opens it, on a stand-in data document
// over a recording; shared by the tests of the analysis run, the commands and online mode.
#pragma once

#include "document/CycleDetector.h"
#include "document/NXDoc.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "host/DataDocumentFactory.h"
#include "host/calc/EvalCommand.h"
#include "host/calc/FormulaSource.h"
#include "host/data/DataFile.h"
#include "host/data/SyntheticRecording.h"
#include "host/docview/DocViewServices.h"
#include "hostclient/TypeIds.h"
#include "module/tests/LoadedModuleEnvironment.h"
#include "module/tests/chain/ObjectEvents.h"
#include "platform/hostapi/IHostDocumentInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace ChainTests {

namespace Id = NX::Doc::Id;

// A flat recording of one channel "Vm (mV)": records of the given lengths, 10 kHz.
inline Host::Recording FlatRecording(const std::vector<int32_t>& lengths)
{
    Host::Recording r;
    r.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    for (int32_t length : lengths) {
        Host::Record& record = r.AddRecord(0.0001, 0.0);
        record.samples[0].assign(static_cast<size_t>(length), -0.065f);
    }
    return r;
}

inline Host::Recording SyntheticNamed(const wchar_t* name)
{
    return Host::GenerateSynthetic(*Host::Calc::SyntheticRecipeNamed(name)).recording;
}

// The module's document opened on a data document over a recording, as the host opens it.
class RunOnHost
{
public:
    explicit RunOnHost(Host::Recording recording, Host::DataDocumentOptions options = {})
    {
        Host::Framework& framework = ModuleTests::Loaded().host->GetFramework();
        ModuleTests::InstallDocViewServicesOnce();
        file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
        host = Host::CreateDataDocument(framework, file, options);
        document = host->OpenModuleDocument(framework.Objects().Find(GetNXDocTypeId()).Get());
        EXPECT_TRUE(document);
        Progress().ClearOpened();
        Progress().SetCancelAt(101);
        Progress().SetOnStep(nullptr);
        Boxes().Clear();
        Boxes().SetAnswer(IDOK);
        Boxes().SetRefuse(false);
        Host::Calc::FormulaSource::FailEventReadsAfter(-1);
    }
    ~RunOnHost()
    {
        Progress().SetOnStep(nullptr);
        Host::Calc::FormulaSource::FailEventReadsAfter(-1);
        if (document)
            host->CloseModuleDocument(document.Get());
    }

    static Host::ProgressService& Progress() { return ModuleTests::Loaded().host->GetProgress(); }
    static Host::MessageBoxAnswerer& Boxes() { return ModuleTests::Loaded().host->GetMessageBoxes(); }

    NX::Doc::NXDoc& Doc()
    {
        ComRef<NX::Doc::INXDocInterface> face;
        EXPECT_EQ(S_OK, document->QueryInterface(NX::Doc::IID_INXDocInterface, face.OutVoid()));
        return *static_cast<NX::Doc::NXDoc*>(face.Get());
    }
    NX::Doc::SettingsCollection& Settings() { return Doc().GetSettings(); }
    NX::Doc::CycleDetector& Runner() { return *Doc().GetCycleDetector(); }
    void SetType(int32_t type) { Settings().FindAs<NX::Doc::TSettingInt>(Id::kAnalysisType)->mValue = type; }
    // Action potentials of the "ap" recording: spikes of about 1 ms at half height.
    void SetActionPotentials()
    {
        SetType(NX::Doc::kActionPotential);
        Settings().SetDouble(Id::kMinPeakWidthAP, 0.5);
    }
    void SetRegion(HostPosition start, HostPosition end)
    {
        Settings().SetLong(Id::kRegionStartRecord, start.record);
        Settings().SetLong(Id::kRegionStartTick, start.tick);
        Settings().SetLong(Id::kRegionEndRecord, end.record);
        Settings().SetLong(Id::kRegionEndTick, end.tick);
    }
    std::vector<int32_t> StoredRegion()
    {
        std::vector<int32_t> region;
        for (int32_t id :
             {Id::kRegionStartRecord, Id::kRegionStartTick, Id::kRegionEndRecord, Id::kRegionEndTick})
            region.push_back(Settings().GetLongValue(id));
        return region;
    }
    LONG ObjectId(int32_t setting) { return Settings().GetLongValue(setting); }
    // A host event to the document, through the framework's observer registry.
    void Fire(unsigned long id, std::vector<uint32_t> payload)
    {
        Host::Framework& framework = ModuleTests::Loaded().host->GetFramework();
        ASSERT_EQ(S_OK, framework.Observers().Notify(static_cast<ISubject*>(host.Get()), id, payload.data()));
    }

    // The objects linked to channel 0, in link order.
    std::vector<LONG> LinkedObjects()
    {
        std::vector<LONG> linked;
        const LONGLONG channel = MakeChannelReference(0, kRefKindChannel);
        LONG count = 0;
        HostLinkRecord link{};
        file->GetObjects().GetLink(0, channel, 0, &link, &count);
        for (LONG i = 0; i < count; ++i)
            if (file->GetObjects().GetLink(0, channel, i, &link, &count) == S_OK)
                linked.push_back(ReferenceIndex(link.object));
        return linked;
    }

    // The calculation object's events as the host evaluates its text, record by record.
    std::vector<ChainTests::ObjectEvent> HostEvaluation()
    {
        const KVT::String key(file->GetObjects().Find(ObjectId(Id::kCalculationObject))->Key().c_str());
        return ChainTests::ReadObjectEvents(*file.Get(), key);
    }

    ComRef<Host::DataFile> file;
    ComRef<Host::DataDocument> host;
    ComRef<ICustomDocument> document;
};

} // namespace ChainTests

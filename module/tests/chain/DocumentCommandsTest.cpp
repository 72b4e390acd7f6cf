// The document's commands on the stand-in host: the command list its class registers, the
// state answers, each command through the host's command path, the settings dialog's launch
// and take-over, and the command message classes.
#include "document/INXBatchJob.h"
#include "document/NXDoc.h"
#include "host/docview/Commands.h"
#include "host/docview/DocumentSites.h"
#include "host/framework/Message.h"
#include "hostclient/MessageAutomation.h"
#include "hostclient/ModuleObject.h"
#include "hostclient/TypeIdClass.h"
#include "module/tests/chain/RunOnHost.h"
#include "platform/hostapi/IHUXCommandHandler.h"
#include "platform/hostapi/IMsgIdMessageClassObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ChainTests::RunOnHost;
using ChainTests::SyntheticNamed;
namespace CmdId = NX::Doc::Id;

// The two view class ids are written out here, so that the type ids expected in the view requests
// are made by the test itself. TypeIdClass takes their addresses as template arguments, so they
// have to stay objects with static storage.
constexpr GUID kAnalysisViewClassGUID = {
    0x3A0164E8, 0xC511, 0x47E2, {0xB3, 0x77, 0x56, 0xB9, 0x51, 0x26, 0xB5, 0x05}};
constexpr GUID kTableViewClassGUID = {
    0xFD824C90, 0x4410, 0x4AE1, {0xBC, 0x6E, 0xC4, 0xFF, 0x47, 0xEA, 0x32, 0xC5}};

// The "ap" recording with action potentials, the document set to find them.
struct CommandsOnHost : RunOnHost
{
    // The options go straight to the document of the base fixture; a test that needs other than
    // the defaults names just the member it changes, as {.cycleExtension = false} does.
    explicit CommandsOnHost(Host::DataDocumentOptions options = {})
        : RunOnHost(SyntheticNamed(L"ap"), options)
    {
        SetActionPotentials();
    }
    // The queried interface is kept in the member, not in a local, so the reference returned here
    // stays valid for as long as the fixture lives.
    IHUXCommandHandler& Handler()
    {
        EXPECT_EQ(S_OK, document->QueryInterface(IID_IHUXCommandHandler, handler.OutVoid()));
        return *handler.Get();
    }
    HRESULT Execute(unsigned long id) { return Handler().ExecuteCommand(id); }
    // Each query gets a fresh state object, so EnabledSet and CheckSet tell what this one query
    // set and nothing left by an earlier one. Adopt takes over the reference that new created.
    ComRef<Host::CommandState> Query(unsigned long id)
    {
        auto state = ComRef<Host::CommandState>::Adopt(new Host::CommandState);
        EXPECT_EQ(S_OK, Handler().QueryCommand(id, state.Get()));
        return state;
    }
    Host::DocumentSite& Site() { return *Host::DocumentSite::Of(document.Get()); }
    uint64_t Events() { return Runner().GetEventCount(); }

    ComRef<IHUXCommandHandler> handler;
};

// The module's registered document class.
ComRef<ICustomDocClass> DocumentClass()
{
    ComRef<ICustomDocClass> documentClass;
    IUnknown* object = ModuleTests::Loaded().host->GetFramework().Objects().Find(GetNXDocTypeId()).Get();
    EXPECT_NE(nullptr, object);
    // A function with a return value cannot use the fatal ASSERT macros, so a missing object is
    // recorded as a failure and an empty reference returned. The caller has to check it before
    // use.
    if (object)
        object->QueryInterface(IID_ICustomDocClass, documentClass.OutVoid());
    return documentClass;
}

// A command with a null path gives L"", which lets the rows for entry and separators be compared
// in the same way as the others. The BSTR belongs to the caller, so it is copied before it is
// freed.
std::wstring MenuPath(Host::Command& command)
{
    BSTR path = nullptr;
    command.GetMenuPath(&path);
    std::wstring text = path ? path : L"";
    SysFreeString(path);
    return text;
}

TEST(DocumentCommands, ClassRegistersItsThirteenEntriesInOrder)
{
    Host::CommandFactory& factory = ModuleTests::InstallDocViewServicesOnce();
    // The factory is shared by the whole test program, so commands made earlier are dropped before
    // the class makes its own; the size check below counts just these.
    factory.ClearMade();
    ComRef<ICustomDocClass> documentClass = DocumentClass();
    ASSERT_TRUE(documentClass);
    documentClass->InitCommands(0, 0);

    struct Expected
    {
        bool entry, separator;
        unsigned long number, resourceId;
        const wchar_t* path;
        unsigned long flags, image;
        const wchar_t* key;
        const wchar_t* group;
    };
    // One row for each command, in the order of making. Rows with an image have flags 10 and a
    // key, the other ordinary commands and the menu row have flags 2, separators 0. The resource
    // ids rise in steps of 16 from 2000 to 2112, except for Analyze, which has 139. A new command
    // needs its row at the right place here, since the comparison goes by index.
    const Expected expected[] = {
        {true, false, 0, 0, L"", 56, 0, L"", L"NORVEX"},
        {false, false, 0, 2000, L"Norvex^EXTENSION|", 2, 0, L"", L""},
        {false, false, 1, 2016, L"Norvex|Settings", 10, 269, L"settings", L"NORVEX"},
        {false, true, 0, 0, L"Norvex|-", 0, 0, L"", L""},
        {false, false, 2, 2032, L"Norvex|Analysis View", 10, 272, L"window_DRAnalysis", L"NORVEX"},
        {false, false, 12, 2048, L"Norvex|Table View", 10, 271, L"table_view", L"NORVEX"},
        {false, true, 0, 0, L"Norvex|-", 0, 0, L"", L""},
        {false, false, 4, 2064, L"Norvex|Show &Peak Markers", 2, 0, L"", L""},
        {false, false, 6, 2080, L"Norvex|Analyze &while sampling", 2, 0, L"", L""},
        {false, true, 0, 0, L"Norvex|-", 0, 0, L"", L""},
        {false, false, 7, 2096, L"Norvex|&Reselect Analyzed Data", 2, 0, L"", L""},
        {false, false, 8, 2112, L"Norvex|&Clear Analysis", 2, 0, L"", L""},
        {false, false, 9, 139, L"Norvex|Analyze", 10, 270, L"analyse", L"NORVEX"},
    };
    const auto& made = factory.Made();
    // This has to be fatal: the loop below runs over the commands made and indexes the expected
    // rows with the same i, so a surplus command would read past the table.
    ASSERT_EQ(std::size(expected), made.size());
    const HMODULE module = ModuleTests::Loaded().module.GetHandle();
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i + 1);
        const Host::Command::Description& d = made[i]->Describe();
        const Expected& e = expected[i];
        EXPECT_EQ(e.entry, d.entry);
        EXPECT_EQ(e.separator, d.separator);
        EXPECT_EQ(e.number, d.number);
        EXPECT_EQ(e.resourceId, d.resourceId);
        EXPECT_EQ(e.path, MenuPath(*made[i].Get()));
        EXPECT_EQ(e.flags, d.flags);
        EXPECT_EQ(e.image, d.imageId);
        EXPECT_EQ(e.key, d.key);
        EXPECT_EQ(e.group, d.group);
        // The module is compared for the menu row and the ordinary commands alone; entry and
        // separators are left out of this check.
        if (!d.entry && !d.separator) {
            EXPECT_EQ(module, d.module);
        }
        // Starts at 1, so that a call that leaves its output untouched fails the comparison with
        // 0.
        unsigned long accelerator = 1;
        made[i]->GetAccelerator(&accelerator);
        EXPECT_EQ(0u, accelerator);
    }
    EXPECT_EQ(L"Norvex", made[0]->Describe().title);
    EXPECT_EQ(10000u, made[0]->Describe().value);

    // Without the window library's module object (this test program has none) no command is
    // made at all.
    ASSERT_EQ(nullptr, HostClient::GetModuleObject());
    // The commands made above have to go first, or the factory's list could not be empty after the
    // call below.
    factory.ClearMade();
    HUXCommandListField list;
    InterfaceArray<IHUXCommand> commands;
    NX::Doc::NXDoc::InitialiseCommands(list, commands);
    EXPECT_TRUE(factory.Made().empty());
    EXPECT_EQ(0u, commands.GetCount());
}

TEST(DocumentCommands, GlyphsLoadAsPngAndSvg)
{
    const HMODULE module = ModuleTests::Loaded().module.GetHandle();
    // 269 to 272 are the image ids the command table above expects for Settings, Analyze, Table
    // View and Analysis View. Each must exist under the same id in both resource types.
    for (WORD id = 269; id <= 272; ++id) {
        SCOPED_TRACE(id);
        HRSRC png = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
        ASSERT_NE(nullptr, png);
        const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, png)));
        // The signature takes 8 bytes and the complete IHDR chunk 25: length 4, type 4, data 13,
        // checksum 4. With 33 bytes present, the reads up to offset 25 stay inside the resource.
        ASSERT_GE(SizeofResource(module, png), 33u);
        // Compares the 8 signature bytes, the chunk length 13 and the type IHDR. The literal holds
        // zero bytes, so a string comparison would stop early; memcmp with an explicit 16 does
        // not.
        EXPECT_EQ(0, std::memcmp(bytes, "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
        // PNG stores its integers with the highest byte first, so they are put together by hand:
        // the bytes 00 00 00 20 (hex) give 32. The casts come before the shifts because a byte of
        // 0x80 or more, promoted to int, would not fit after a shift by 24.
        const auto be32 = [&](int at) {
            return (DWORD(bytes[at]) << 24) | (DWORD(bytes[at + 1]) << 16) | (DWORD(bytes[at + 2]) << 8) |
                   bytes[at + 3];
        };
        // In IHDR the width stands at offset 16 and the height at 20.
        EXPECT_EQ(32u, be32(16));
        EXPECT_EQ(32u, be32(20));
        EXPECT_EQ(8, bytes[24]); // 8 bits per channel
        EXPECT_EQ(6, bytes[25]); // red, green, blue and alpha
        HRSRC svg = FindResourceW(module, MAKEINTRESOURCEW(id), L"SVG");
        ASSERT_NE(nullptr, svg);
        // A resource has no terminating zero, so the length has to come from SizeofResource.
        const std::string text(static_cast<const char*>(LockResource(LoadResource(module, svg))),
                               SizeofResource(module, svg));
        // Position 0 means the text starts with the element itself: a byte order mark or an XML
        // declaration before it would fail here.
        EXPECT_EQ(0u, text.find("<svg "));
    }
}

TEST(DocumentCommands, StatesAnswerEveryQuery)
{
    CommandsOnHost run;
    // Analyze's text follows 2004 at every query.
    for (bool selection : {true, false, true, false}) {
        // Both values come twice, so the text must change in both directions; a text made at the
        // first query and then kept would fail in the second round.
        run.Settings().SetBool(CmdId::kAnalyseSelection, selection);
        ComRef<Host::CommandState> state = run.Query(GetNXDocCommandId9());
        EXPECT_EQ(selection ? L"A&nalyze Selection" : L"A&nalyze Channel", state->Text());
        EXPECT_EQ(VARIANT_TRUE, state->Enabled());
    }

    // Without events: Clear and Reselect disabled; markers checked (on by default), online
    // mode not.
    struct Row
    {
        unsigned long (*id)();
        VARIANT_BOOL enabled;
        int check; // -1: not set
    };
    // Checks the rows against the state as it is at the moment of the call, so it can be used
    // again after each change of settings, events or sampling.
    const auto expectRows = [&](const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << std::hex << row.id());
            ComRef<Host::CommandState> state = run.Query(row.id());
            EXPECT_TRUE(state->EnabledSet());
            EXPECT_EQ(row.enabled, state->Enabled());
            // A command without a check mark must leave the check unset, not set it to 0; that is
            // why -1 and 0 are different expectations.
            EXPECT_EQ(row.check >= 0, state->CheckSet());
            if (row.check >= 0) {
                EXPECT_EQ(static_cast<unsigned long>(row.check), state->Check());
            }
        }
    };
    expectRows({{&GetNXDocCommandId1, VARIANT_TRUE, -1},
                {&GetNXDocCommandId2, VARIANT_TRUE, -1},
                {&GetNXDocCommandId12, VARIANT_TRUE, -1},
                {&GetNXDocCommandId10, VARIANT_TRUE, -1},
                {&GetNXDocCommandId4, VARIANT_TRUE, 1},
                {&GetNXDocCommandId6, VARIANT_TRUE, 0},
                {&GetNXDocCommandId7, VARIANT_FALSE, -1},
                {&GetNXDocCommandId8, VARIANT_FALSE, -1}});

    // The run gives the document events, which is what turns Clear and Reselect from disabled to
    // enabled in the next rows.
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    run.Settings().SetBool(CmdId::kShowPeakMarkers, false);
    expectRows({{&GetNXDocCommandId4, VARIANT_TRUE, 0},
                {&GetNXDocCommandId7, VARIANT_TRUE, -1},
                {&GetNXDocCommandId8, VARIANT_TRUE, -1}});

    // While the host samples: 4, 6 and 9 disabled; 8 only in online mode.
    run.file->BeginSampling();
    // Markers still expect check 0 because the setting was switched off above: sampling disables
    // the command but leaves its check mark readable. With online mode off, Clear stays enabled
    // during sampling.
    expectRows({{&GetNXDocCommandId4, VARIANT_FALSE, 0},
                {&GetNXDocCommandId6, VARIANT_FALSE, 0},
                {&GetNXDocCommandId9, VARIANT_FALSE, -1},
                {&GetNXDocCommandId8, VARIANT_TRUE, -1},
                {&GetNXDocCommandId1, VARIANT_TRUE, -1}});
    run.Settings().SetBool(CmdId::kOnline, true);
    // Online mode now on, Clear becomes disabled, and the entry for analysis while sampling shows
    // its check although it is itself still disabled.
    expectRows({{&GetNXDocCommandId8, VARIANT_FALSE, -1}, {&GetNXDocCommandId6, VARIANT_FALSE, 1}});
    run.Settings().SetBool(CmdId::kOnline, false);
    run.file->EndSampling();
}

TEST(DocumentCommands, CommandsTakeEffectThroughTheHostsCommandPath)
{
    CommandsOnHost run;
    // Has to come before the marker part below, which reads client 0 of the manager; at(0) throws
    // when no client has registered.
    ASSERT_EQ(S_OK, run.host->SendDocumentReady(1, 1, 2)); // registers with the analysis manager

    // Analyze and Clear go by their messages.
    EXPECT_EQ(S_OK, run.Execute(GetNXDocCommandId9()));
    EXPECT_GT(run.Events(), 1u);
    EXPECT_TRUE(run.Settings().GetBool(CmdId::kRegionAnalysed));
    EXPECT_EQ(S_OK, run.Execute(GetNXDocCommandId8()));
    EXPECT_EQ(0u, run.Events());
    EXPECT_FALSE(run.Settings().GetBool(CmdId::kRegionAnalysed));

    // The views: 0x80010000 with 0, 4 and the view's class to the document's message target.
    struct
    {
        unsigned long (*command)();
        unsigned long viewClass;
    } views[] = {{&GetNXDocCommandId2, TypeIdClass<&kAnalysisViewClassGUID, 1>::GetTypeId()},
                 {&GetNXDocCommandId12, TypeIdClass<&kTableViewClassGUID, 1>::GetTypeId()}};
    for (const auto& view : views) {
        // Both lists are expected to hold exactly one item after the command, so what the previous
        // round left has to be removed first.
        run.Site().ClearKeptMessages();
        EXPECT_EQ(S_OK, run.Execute(view.command()));
        ASSERT_EQ(1u, run.Site().KeptMessages().size());
        ASSERT_EQ(1u, run.Site().ViewRequests().size());
        const auto& request = run.Site().ViewRequests()[0];
        EXPECT_EQ(0u, request.first);
        EXPECT_EQ(4u, request.kind);
        EXPECT_EQ(view.viewClass, request.viewClass);
    }

    EXPECT_EQ(S_OK, run.Execute(GetNXDocCommandId10()));
    ASSERT_EQ(1u, run.host->Part().HelpRequests().size());
    EXPECT_EQ(L"NorvexHelp", run.host->Part().HelpRequests()[0].key);
    EXPECT_EQ(0, run.host->Part().HelpRequests()[0].value);

    // Markers toggled twice: back where they were, the change reported each time.
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    const std::vector<LONG> linked = run.LinkedObjects();
    // Read after the run, so that changes reported by the analysis itself are not counted; the two
    // toggles alone must add 2.
    const int modifiedBefore = run.host->Manager()->Clients().at(0).modified;
    EXPECT_EQ(S_OK, run.Execute(GetNXDocCommandId4()));
    EXPECT_NE(linked, run.LinkedObjects());
    EXPECT_EQ(S_OK, run.Execute(GetNXDocCommandId4()));
    EXPECT_EQ(linked, run.LinkedObjects());
    EXPECT_EQ(modifiedBefore + 2, run.host->Manager()->Clients().at(0).modified);
}

TEST(DocumentCommands, ReselectAfterAnOnlineRunSelectsToTheLatestPosition)
{
    CommandsOnHost run;
    // Reselect is enabled only once there are events, so the analysis comes before the command.
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    run.Settings().SetLong(CmdId::kSourceChannel, 0);
    // A position is given as tick, then record: {5, 0} is tick 5 of record 0, as the checks below
    // confirm. The end of {-1, -1} is an open one, which the command has to replace by the latest
    // position.
    run.SetRegion({5, 0}, {-1, -1});
    EXPECT_EQ(S_OK, run.Execute(GetNXDocCommandId7()));
    Host::Selection& selection = run.host->GetSelectionObjectImpl();
    HostPosition start{}, end{};
    ASSERT_EQ(S_OK, selection.GetSelection(0, &start, &end));
    EXPECT_EQ(0, start.record);
    EXPECT_EQ(5, start.tick);
    HostPosition latest{};
    // The expected end is asked from the file rather than written as a number, so the test holds
    // for a recording of another length.
    ASSERT_EQ(S_OK, run.file->GetLatestPosition(static_cast<LONG>(0x80000000u), &latest));
    EXPECT_EQ(latest.record, end.record);
    EXPECT_EQ(latest.tick, end.tick);
    EXPECT_EQ(0, selection.Channel());
    EXPECT_EQ(32000.0, selection.High());
    EXPECT_EQ(-32000.0, selection.Low());
}

// What the tests' settings dialog saw and what it does.
struct DialogScript
{
    int runs = 0;
    // -1 means no dialog has run yet; the pages expected by the test are 0 and 3, so the two
    // cannot be confused.
    int32_t page = -1;
    INT_PTR answer = IDCANCEL;
    bool selection = false; // the value the dialog gives 2004
};
// ScriptedDialog is a plain function without state of its own, so its script and its record are
// kept here. The object outlives a test: assign it anew before use, which also sets the members
// not named back to their defaults, such as the answer to IDCANCEL.
DialogScript gDialog;

// Writes to the request's settings whatever the answer will be. After Cancel the document must
// therefore still have its own values, which shows that the dialog works on settings apart from
// the document's.
INT_PTR ScriptedDialog(NX::Doc::SettingsDialogRequest& request)
{
    ++gDialog.runs;
    gDialog.page = request.initialPage;
    request.settings.SetBool(CmdId::kAnalyseSelection, gDialog.selection);
    request.settings.SetLong(CmdId::kRegionEndTick, 77);
    return gDialog.answer;
}

TEST(DocumentCommands, SettingsDialogTakesOverOnOkOnly)
{
    {
        // Without the sibling extension: message 113, no dialog.
        CommandsOnHost run({.cycleExtension = false});
        // Installed although no dialog is expected: the count of 0 below then shows that the
        // command stopped before the launch.
        run.Doc().SetSettingsDialogRun(&ScriptedDialog);
        gDialog = {};
        EXPECT_EQ(S_OK, run.Execute(GetNXDocCommandId1()));
        EXPECT_EQ(0, gDialog.runs);
        ASSERT_EQ(1u, RunOnHost::Boxes().Boxes().size());
        EXPECT_EQ(L"Norvex requires the Vantormetry standard extension.", RunOnHost::Boxes().Boxes()[0].text);
        EXPECT_EQ(L"Norvex", RunOnHost::Boxes().Boxes()[0].caption);
        // Only the icon bits are compared; the buttons of this box are left open.
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), RunOnHost::Boxes().Boxes()[0].style & MB_ICONMASK);
    }
    // The host's flag decides two things here: the page the dialog opens on (3 with it, 0 without)
    // and whether the host's updates are held during the run after OK.
    for (bool hostFlag : {false, true}) {
        SCOPED_TRACE(hostFlag);
        CommandsOnHost run;
        run.host->SetFlag(hostFlag);
        run.Doc().SetSettingsDialogRun(&ScriptedDialog);
        // The document starts with false and the dialog sets true, so a value taken over in spite
        // of Cancel would show.
        run.Settings().SetBool(CmdId::kAnalyseSelection, false);
        gDialog = {.selection = true};

        // Cancel: nothing taken, nothing run.
        EXPECT_EQ(S_OK, run.Execute(GetNXDocCommandId1()));
        EXPECT_EQ(1, gDialog.runs);
        EXPECT_EQ(hostFlag ? 3 : 0, gDialog.page);
        EXPECT_FALSE(run.Settings().GetBool(CmdId::kAnalyseSelection));
        // The dialog wrote 77; -1 shows that the document's region end was not touched.
        EXPECT_EQ(-1, run.Settings().GetLongValue(CmdId::kRegionEndTick));
        EXPECT_EQ(0u, run.Events());
        EXPECT_EQ(0, run.host->UpdatesBegun());

        // OK: taken over and analysed, the host's updates held around the run.
        gDialog.answer = IDOK;
        // This test makes no selection in the host, so the run after OK is set to work on the
        // whole channel.
        gDialog.selection = false;
        EXPECT_EQ(S_OK, run.Execute(GetNXDocCommandId1()));
        // The script is not reset between Cancel and OK, so the count goes on from 1 to 2.
        EXPECT_EQ(2, gDialog.runs);
        EXPECT_GT(run.Events(), 1u);
        // For IsDirty, S_OK means changed; an unchanged object answers S_FALSE, which is a success
        // code too, so the exact value is compared.
        EXPECT_EQ(S_OK, run.Doc().GetPersist().IsDirty());
        EXPECT_EQ(hostFlag ? 1 : 0, run.host->UpdatesBegun());
        // Each update begun must also have been ended, otherwise the depth would stay above 0.
        EXPECT_EQ(0, run.host->UpdateDepth());
    }
}

TEST(DocumentCommands, AnalyzeWithASelectionShortOfTheEndAsksBeforeLeavingOnlineMode)
{
    // 0: the box cannot be shown, which must count as Cancel.
    for (int answer : {IDCANCEL, IDOK, 0}) {
        SCOPED_TRACE(answer);
        CommandsOnHost run;
        // The question needs both settings: online mode on, and an analysis limited to the
        // selection, which here ends at tick 20000 of record 0, before the recording does.
        run.Settings().SetBool(CmdId::kOnline, true);
        run.Settings().SetBool(CmdId::kAnalyseSelection, true);
        const HostPosition from{0, 0}, to{20000, 0};
        ASSERT_EQ(S_OK, run.host->GetSelectionObjectImpl().SetSelection(0, &from, &to));
        RunOnHost::Boxes().SetAnswer(answer);
        RunOnHost::Boxes().SetRefuse(answer == 0);
        EXPECT_EQ(S_OK, run.Execute(GetNXDocCommandId9()));
        // The boxes are shared by all fixtures, so refusing is ended before the first check that
        // can leave the loop or the test; later tests would otherwise get no boxes.
        RunOnHost::Boxes().SetRefuse(false);
        if (answer == 0) {
            // A refused box is not recorded, so the list is empty, and the outcome has to be that
            // of Cancel: online mode still on and nothing analysed.
            EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
            EXPECT_TRUE(run.Settings().GetBool(CmdId::kOnline));
            EXPECT_FALSE(run.Settings().GetBool(CmdId::kRegionAnalysed));
            continue;
        }
        ASSERT_EQ(1u, RunOnHost::Boxes().Boxes().size());
        const Host::MessageBoxAnswerer::Box& box = RunOnHost::Boxes().Boxes()[0];
        EXPECT_EQ(
            L"Online data would be discontinuous with the new analysis region.\r\nOnline Mode will be turned "
            L"off.",
            box.text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION | MB_OKCANCEL), box.style);
        EXPECT_EQ(answer == IDCANCEL, run.Settings().GetBool(CmdId::kOnline));
        EXPECT_EQ(answer == IDOK, run.Settings().GetBool(CmdId::kRegionAnalysed));
        if (answer == IDOK) {
            // The last value is the end tick of the selection made above, 20000; the rest are 0,
            // as the selection starts at tick 0 and lies in record 0.
            EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 20000}), run.StoredRegion());
        }
    }
}

// A program that reads results through the batch job (the stand-in's window does) leaves the
// document's boxes to the person at the display; only one that asks keeps them, and then
// reads them back.
TEST(DocumentCommands, ABatchJobKeepsTheDocumentsBoxesOnlyWhileAsked)
{
    CommandsOnHost run;
    ComRef<NX::Doc::INXBatchJob> job;
    ASSERT_EQ(S_OK, run.document->QueryInterface(NX::Doc::IID_INXBatchJob, job.OutVoid()));
    run.Settings().SetBool(CmdId::kOnline, true);
    run.Settings().SetBool(CmdId::kAnalyseSelection, true);
    const HostPosition from{0, 0}, to{20000, 0};
    ASSERT_EQ(S_OK, run.host->GetSelectionObjectImpl().SetSelection(0, &from, &to));
    // With Cancel as the answer, a box that is shown leaves online mode on, while a kept one turns
    // it off. The setting thus tells which of the two ways the question went.
    RunOnHost::Boxes().SetAnswer(IDCANCEL);
    // The second 0 shows that keeping can be ended again and that nothing kept in the round before
    // is left over.
    for (const LONG keep : {0, 1, 0}) {
        SCOPED_TRACE(keep);
        // Each round counts its own boxes, so those of the round before are removed.
        RunOnHost::Boxes().Clear();
        ASSERT_EQ(S_OK, job->KeepMessages(keep));
        EXPECT_EQ(S_OK, run.Execute(GetNXDocCommandId9()));
        BSTR lines = nullptr;
        // Starts at -1, so that the 0 expected below has to come from the call.
        LONG faults = -1;
        ASSERT_EQ(S_OK, job->TakeMessages(&lines, &faults));
        const std::wstring kept = lines ? lines : L"";
        SysFreeString(lines);
        EXPECT_EQ(0, faults);
        if (keep) {
            EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
            // A kept line begins with the box's caption and a colon, then its text; a shown box,
            // checked in the other branch, has the text alone.
            EXPECT_EQ(0u, kept.find(L"Norvex: Online data would be discontinuous")) << kept;
            // Kept, it was answered with its first button: online mode off, the selection analysed.
            EXPECT_FALSE(run.Settings().GetBool(CmdId::kOnline));
            // Online mode has to be on again for the next round, or the command would have no
            // reason to ask.
            run.Settings().SetBool(CmdId::kOnline, true);
        } else {
            ASSERT_EQ(1u, RunOnHost::Boxes().Boxes().size());
            EXPECT_EQ(0u, RunOnHost::Boxes().Boxes()[0].text.find(L"Online data would be discontinuous"));
            EXPECT_EQ(L"", kept);
            EXPECT_TRUE(run.Settings().GetBool(CmdId::kOnline)) << "Cancel kept online mode";
        }
    }
}

// The module's message classes as the host's message factory holds them, in order.
std::vector<IMsgIdMessageClassObject*> RegisteredMessageClasses()
{
    Host::MessageFactory& factory = ModuleTests::Loaded().host->GetFramework().MessageClasses();
    long count = 0;
    factory.GetMessageClassCount(&count);
    std::vector<IMsgIdMessageClassObject*> classes;
    for (long i = 0; i < count; ++i) {
        ComRef<IUnknown> object;
        factory.GetMessageClass(i, object.Out());
        ComRef<IMsgIdMessageClassObject> face;
        // A class object without this interface is left out, so an index in the result is not
        // always the index in the factory.
        if (object && SUCCEEDED(object->QueryInterface(IID_IMsgIdMessageClassObject, face.OutVoid())))
            classes.push_back(face.Get()); // statics of the module: they outlive the test
    }
    return classes;
}

// Reads the name, or the owner if asked; a null text becomes an empty string, and the returned
// BSTR is freed after copying.
std::wstring NameOf(IMsgIdMessageClassObject* face, bool owner = false)
{
    BSTR text = nullptr;
    owner ? face->GetOwner(0, &text) : face->GetName(0, &text);
    std::wstring result = text ? text : L"";
    SysFreeString(text);
    return result;
}

TEST(DocumentCommands, MessageClassesAreRegisteredAndMakeTheirMessages)
{
    const std::vector<IMsgIdMessageClassObject*> classes = RegisteredMessageClasses();
    // Fatal, because the lines below index the three classes directly, and the later part takes
    // number 2 as the analyze class.
    ASSERT_EQ(3u, classes.size());
    const std::vector<std::wstring> names = {NameOf(classes[0]), NameOf(classes[1]), NameOf(classes[2])};
    EXPECT_EQ(
        (std::vector<std::wstring>{L"NX_ClearAnalysis", L"NX_TableView_CopyToDataSheet", L"NX_Analyze"}),
        names);
    const unsigned long ids[] = {NXClearAnalysisMsgId::GetId(), NXCopyToDataSheetMsgId::GetId(),
                                 NXAnalyzeMsgId::GetId()};
    const wchar_t* descriptions[] = {
        L"Clears the analysis on the current analysis channel using the current mode: Whole-channel or "
        L"Selection.",
        L"Copies data from the selected rows in the Norvex Table View to the Data Sheet.",
        L"Performs a Norvex analysis on the current analysis channel using the current mode: Whole-channel "
        L"or "
        L"Selection."};
    for (size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(L"Norvex", NameOf(classes[i], true));
        long id = 0;
        classes[i]->GetId(0, &id);
        EXPECT_EQ(ids[i], static_cast<unsigned long>(id));
        IAutoKVTString* description = nullptr;
        ASSERT_EQ(S_OK, classes[i]->GetDescription(0, &description));
        EXPECT_EQ(descriptions[i], KVT::String(description).ToWString());
        // GetDescription hands over a reference, which is given back once its text has been
        // compared.
        description->Release();
    }

    // No argument, one naming a type, two, a named one.
    IMsgIdMessageClassObject* analyze = classes[2];
    IMessage* message = nullptr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    ASSERT_EQ(S_OK, analyze->CreateMessage(0, &none, &message));
    EXPECT_EQ(0u, static_cast<Host::Message*>(message)->Value());
    // Without flag 0x40 the message has no text form.
    EXPECT_TRUE(KVT::Automation::MessageParamsToText(message).IsEmpty());
    message->Release();
    const KVT::String quoted = KVT::Automation::QuotedTypeText(GetNXDocTypeId());
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    V_VT(&args[0]) = VT_BSTR;
    // The text comes in quotes, and the argument is wanted without them: from index 1, two
    // characters less, so a quoted text of length 12 gives the 10 between. The BSTR belongs to
    // args[0] until VariantClear.
    V_BSTR(&args[0]) = quoted.Substring(1, quoted.Length() - 2).ToBSTR();
    DISPPARAMS one = {args, nullptr, 1, 0};
    ASSERT_EQ(S_OK, analyze->CreateMessage(0, &one, &message));
    // The upper 32 bits hold 1 to mark that a type was given, the lower 32 the type id: an id of
    // 0x1234 would give 0x100001234. Without an argument the value is 0, as checked above.
    EXPECT_EQ((static_cast<ULONG_PTR>(1) << 32) | GetNXDocTypeId(),
              static_cast<Host::Message*>(message)->Value());
    message->Release();
    // The second argument is an empty variant, but it still counts: the call is refused for the
    // number of arguments, not their content.
    DISPPARAMS two = {args, nullptr, 2, 0};
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, analyze->CreateMessage(0, &two, &message));
    // The variable still held the pointer released above, so null here shows that a refused call
    // clears its output.
    EXPECT_EQ(nullptr, message);
    DISPID named = 0;
    // The same single argument that was accepted before is refused as soon as it is passed by
    // name.
    DISPPARAMS withName = {args, &named, 1, 1};
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, analyze->CreateMessage(0, &withName, &message));
    VariantClear(&args[0]);
}

TEST(DocumentCommands, HostSendingAnalyzeByNameRunsAnAnalysis)
{
    CommandsOnHost run;
    IMsgIdMessageClassObject* analyze = nullptr;
    // Looks the class up by its name, not by its place in the list, so this test does not depend
    // on the order of registration.
    for (IMsgIdMessageClassObject* face : RegisteredMessageClasses())
        if (NameOf(face) == L"NX_Analyze")
            analyze = face;
    ASSERT_NE(nullptr, analyze);
    IMessage* message = nullptr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    ASSERT_EQ(S_OK, analyze->CreateMessage(0, &none, &message));
    ComRef<IMessageHandler> target;
    ASSERT_EQ(S_OK, run.document->QueryInterface(IID_IMessageHandler, target.OutVoid()));
    // The message goes through the framework's dispatcher to the document's own handler, not
    // through ExecuteCommand. The results are read right after, so the analysis must be complete
    // when the call returns.
    ModuleTests::Loaded().host->GetFramework().Dispatcher().SendMessage(message, target.Get());
    message->Release();
    EXPECT_GT(run.Events(), 1u);
    EXPECT_TRUE(run.Settings().GetBool(CmdId::kRegionAnalysed));
}

} // namespace

// The document's commands: the command list its class registers, the command and state
// handlers, the command messages, Analyze, Reselect and the settings dialog's launch.
#include "document/NXDoc.h"
#include "platform/owl/UniqueHandle.h"

#include "base/ResourceString.h"
#include "base/XKVT.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/HUXCommands.h"
#include "hostclient/HUXMessageSender.h"
#include "hostclient/ModuleObject.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IHostApplication.h"
#include "platform/hostapi/IHostDocumentPart.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IHostSelection.h"
#include "platform/hostapi/IVYDetectionService.h"
#include "tableview/TableViewMgr.h"

#include <utility>

namespace NX::Doc {

namespace {

constexpr UINT kModuleNameString = 2000; // "Norvex"
constexpr UINT kAnalyzeChannelString = 116;
constexpr UINT kAnalyzeSelectionString = 117;
constexpr UINT kSiblingMissingString = 113;
constexpr UINT kCaptionString = 119;
constexpr UINT kNotEnoughMemoryString = 150;
constexpr UINT kDiscontinuousSelectionString = 151;
constexpr unsigned long kGroupFlags = 56;
constexpr unsigned long kGroupValue = 10000;
constexpr unsigned long kToolbarFlags = 10;
constexpr unsigned long kCheckMask = 3;
// The framework's request to open a view of a class on the document.
constexpr std::uint32_t kOpenViewMessage = 0x80010000;
constexpr std::uint32_t kOpenViewKind = 4;
// The cast is needed because 0x80000000 lies beyond the range of a signed LONG.
constexpr LONG kLatestFlags = static_cast<LONG>(0x80000000u);
// The value range that Reselect gives the source channel, in the host's units.
constexpr double kReselectHigh = 32000.0;
constexpr double kReselectLow = -32000.0;
constexpr int32_t kLockedSetupPage = 3;

const KVT::String kMenuRoot(L"Norvex^EXTENSION|");
const KVT::String kGroup(L"NORVEX");

INT_PTR NoSettingsDialog(SettingsDialogRequest&)
{
    // Until the settings dialog exists, the run ends as a Cancel would.
    return IDCANCEL;
}

// A static inside the function is set up on first use, so it is ready even for a caller that runs
// during static initialisation. It is returned by reference so that SetDefaultSettingsDialogRun
// can replace it.
SettingsDialogRun& DefaultRun()
{
    static SettingsDialogRun run = &NoSettingsDialog;
    return run;
}

// Null when the module object does not exist; InitialiseCommands tests for that before it
// registers anything.
HINSTANCE ModuleInstance()
{
    OWL::TModule* module = HostClient::GetModuleObject();
    return module ? module->GetHandle() : nullptr;
}

KVT::String ModuleText(UINT id)
{
    return KVT::LoadResourceString(ModuleInstance(), id, false);
}

// A command shown on the module's toolbar group.
HUXCommandRecord ToolbarCommand(unsigned long number, unsigned long resourceId, const wchar_t* path,
                                unsigned long image, const wchar_t* key)
{
    HUXCommandRecord record;
    record.commandNumber = number;
    record.module = ModuleInstance();
    record.resourceId = resourceId;
    record.menuPath = KVT::String(path);
    record.flags = kToolbarFlags;
    record.imageId = image;
    record.key = KVT::String(key);
    // The same key that InitialiseCommands gives the group entry, which ties the command to that
    // group.
    record.group = kGroup;
    return record;
}

// Keep the key first and the other fields in this order: the handlers name only key.key when they
// send, so a receiver can find the rest only by its position.
struct OpenViewKey
{
    HUXMessageKey key;
    std::uint32_t first;
    std::uint32_t kind;
    std::uint32_t viewClass;
};

// VARIANT_TRUE is -1, not 1, so the bool is translated, not cast.
void EnableCommand(IHUXCommandState& state, bool enabled)
{
    state.SetEnabled(enabled ? VARIANT_TRUE : VARIANT_FALSE);
}

} // namespace

// Returns the previous function so that a caller can put it back later. Null selects
// NoSettingsDialog, so the stored pointer is never null and can be called without a test.
SettingsDialogRun SetDefaultSettingsDialogRun(SettingsDialogRun run)
{
    return std::exchange(DefaultRun(), run ? run : &NoSettingsDialog);
}

SettingsDialogRun GetDefaultSettingsDialogRun()
{
    return DefaultRun();
}

// Registers the commands in the order of the calls below, the group and the menu root ahead of the
// entries that refer to them. Without the module object there is neither an instance nor a source
// for the texts, so nothing is registered.
void NXDoc::InitialiseCommands(HUXCommandListField& list, InterfaceArray<IHUXCommand>& commands)
{
    if (!HostClient::GetModuleObject())
        return;
    // A command that could not be created is left out, and the others are still registered. The
    // rest go into both the array and the list, which keeps the two in step.
    const auto add = [&](ComRef<IHUXCommand>& command) {
        if (!command)
            return;
        commands.Append(command.Get());
        AddCommandToList(list, command.Get());
    };
    const auto separator = [&] {
        ComRef<IHUXCommand> command;
        CreateSeparatorOrNamedCommand(command.Out(), KVT::String(L"Norvex|-"));
        add(command);
    };
    const auto toolbar = [&](const HUXCommandRecord& record) {
        ComRef<IHUXCommand> command;
        CreateCommand(command.Out(), record);
        add(command);
    };
    // Entries whose path is their own menu text.
    const auto moduleCommand = [&](unsigned long number, UINT text) {
        ComRef<IHUXCommand> command;
        CreateCommand(command.Out(), number, text, KVT::String(L"Norvex|") + ModuleText(text));
        add(command);
    };

    {
        ComRef<IHUXCommand> group;
        CreateGroupEntry(group.Out(), ModuleText(kModuleNameString), kGroup, kGroupFlags, kGroupValue);
        add(group);
    }
    {
        ComRef<IHUXCommand> root;
        CreateCommand(root.Out(), ModuleInstance(), kModuleNameString, kMenuRoot);
        add(root);
    }
    // Command numbers name the commands and do not follow the menu's order: 12 stands between 2
    // and 4.
    toolbar(ToolbarCommand(1, 2016, L"Norvex|Settings", 269, L"settings"));
    separator();
    toolbar(ToolbarCommand(2, 2032, L"Norvex|Analysis View", 272, L"window_DRAnalysis"));
    toolbar(ToolbarCommand(12, 2048, L"Norvex|Table View", 271, L"table_view"));
    separator();
    moduleCommand(4, 2064);
    moduleCommand(6, 2080);
    separator();
    moduleCommand(7, 2096);
    moduleCommand(8, 2112);
    toolbar(ToolbarCommand(9, 139, L"Norvex|Analyze", 270, L"analyse"));
}

// When the host's flag is set on the data document, the dialog opens on kLockedSetupPage instead
// of the first page. With a null parent, it is owned by the application's main window.
void NXDoc::ExecSettings()
{
    ShowSettingsDialog(IsHostFlagSet(GetDataDocument()) ? kLockedSetupPage : 0, nullptr);
}

// Opens no view itself: it sends the framework's request with the type id of the view's class.
// ExecTableView differs only in that class.
void NXDoc::ExecAnalysisView()
{
    const OpenViewKey key{{kOpenViewMessage, 0},
                          0,
                          kOpenViewKind,
                          static_cast<std::uint32_t>(TypeIdClass<&AnalysisViewGUID, 1>::GetTypeId())};
    SendMessageById(*this, nullptr, key.key);
}

void NXDoc::ExecTableView()
{
    const OpenViewKey key{{kOpenViewMessage, 0},
                          0,
                          kOpenViewKind,
                          static_cast<std::uint32_t>(TypeIdClass<&TableViewGUID, 1>::GetTypeId())};
    SendMessageById(*this, nullptr, key.key);
}

void NXDoc::ExecPeakMarkers()
{
    SettingsCollection& settings = GetSettings();
    // Read before the setting is flipped, because the old state decides below whether the markers
    // are hidden or shown.
    const bool wasOn = settings.GetBool(Id::kShowPeakMarkers);
    settings.SetBool(Id::kShowPeakMarkers, !wasOn);
    {
        // The block limits the wait cursor to the drawing work; leaving it restores the pointer.
        const OWL::TWaitCursor wait;
        if (wasOn)
            HidePeakMarkers();
        else
            ShowPeakMarkers();
    }
    MarkModified();
}

void NXDoc::StatePeakMarkers(IHUXCommandState& state)
{
    EnableCommand(state, !IsSampling());
    state.SetCheck(GetSettings().GetBool(Id::kShowPeakMarkers) ? 1 : 0, kCheckMask);
}

// Sends a message instead of calling AnalyzeNow, so the menu command takes the same way as any
// other sender of that message.
void NXDoc::ExecAnalyze()
{
    const HUXMessageKey key{NXAnalyzeMsgId::GetId(), 0};
    SendMessageById(*this, nullptr, key);
}

// The two texts are loaded once, on the first call, and then reused, since a command's state is
// asked for again and again. Which one is shown follows the setting that limits the analysis to
// the selection.
void NXDoc::StateAnalyze(IHUXCommandState& state)
{
    static const KVT::String channel = ModuleText(kAnalyzeChannelString);
    static const KVT::String selection = ModuleText(kAnalyzeSelectionString);
    EnableCommand(state, !IsSampling());
    state.SetText((GetSettings().GetBool(Id::kAnalyseSelection) ? selection : channel).GetInterface());
}

void NXDoc::ExecClearAnalysis()
{
    const HUXMessageKey key{NXClearAnalysisMsgId::GetId(), 0};
    SendMessageById(*this, nullptr, key);
}

void NXDoc::StateClearAnalysis(IHUXCommandState& state)
{
    CycleDetector* runner = GetCycleDetector();
    // Sampling alone does not forbid clearing; only sampling in online mode does. There must also
    // be at least one event to clear.
    EnableCommand(state, !(IsSampling() && IsOnlineMode()) && runner && runner->GetEventCount() > 0);
}

void NXDoc::ExecHelp()
{
    ComRef<IHostDocumentPart> part;
    if (IUnknown* object = GetHostDocumentPart())
        object->QueryInterface(IID_IHostDocumentPart, part.OutVoid());
    if (part)
        part->ShowHelp(L"NorvexHelp", 0);
}

// Selects in the host the region and source channel stored in the settings. Both conditions are
// tested before Clear, so without an analysis the user's selection stays as it is.
void NXDoc::ExecReselect()
{
    SettingsCollection& settings = GetSettings();
    const ComRef<IHostSelection> selection = HostSelection();
    if (!HasAnalysis() || !selection)
        return;
    selection->Clear();
    // HostPosition takes the tick first and the record second.
    const HostPosition start{settings.GetLongValue(Id::kRegionStartTick),
                             settings.GetLongValue(Id::kRegionStartRecord)};
    HostPosition end{settings.GetLongValue(Id::kRegionEndTick), settings.GetLongValue(Id::kRegionEndRecord)};
    // An open region (online) runs to the end of the data.
    if (end.record == -1)
        end = LatestPosition();
    selection->SetSelection(0, &start, &end);
    selection->SetChannelRange(0, settings.GetLongValue(Id::kSourceChannel), kReselectHigh, kReselectLow);
}

void NXDoc::StateReselect(IHUXCommandState& state)
{
    EnableCommand(state, HasAnalysis());
}

// Tests for sampling again although StateAnalyze disables the command then, because a message can
// arrive without the menu. A skipped run still returns S_OK.
HRESULT NXDoc::MsgAnalyze()
{
    if (!IsSampling())
        AnalyzeNow();
    return S_OK;
}

// Repeats the conditions of StateClearAnalysis for the same reason as MsgAnalyze; change the two
// together.
HRESULT NXDoc::MsgClearAnalysis()
{
    if (IsSampling() && IsOnlineMode())
        return S_OK;
    if (CycleDetector* runner = GetCycleDetector(); runner && runner->GetEventCount() > 0)
        ClearAnalysis();
    return S_OK;
}

HRESULT NXDoc::MsgCopyToDataSheet()
{
    // Without the Table View's grids there are no rows to copy, and nothing to report.
    TVF_TableViewMgr* manager = GetTableViewMgr();
    if (!manager || !manager->GetView())
        return S_OK;
    // The lambda ends the wait cursor's life before the message box below can open, so the user
    // has a normal pointer to answer it with.
    const HRESULT copied = [&] {
        const OWL::TWaitCursor wait;
        return manager->AddToDataSheet(0);
    }();
    if (FAILED(copied)) {
        const KVT::String text = KVT::LoadResourceString(ModuleInstance(), kNotEnoughMemoryString, true);
        const KVT::String caption = KVT::LoadResourceString(ModuleInstance(), kCaptionString, true);
        ::MessageBoxW(::GetActiveWindow(), text.CStr(), caption.CStr(), MB_ICONERROR);
    }
    return S_OK;
}

// An online analysis of a selection must end at the latest data. If it does not, the user chooses:
// Cancel leaves without a run or a change, and OK switches the online setting off and analyses the
// selection as it stands.
void NXDoc::AnalyzeNow()
{
    SettingsCollection& settings = GetSettings();
    if (settings.GetBool(Id::kOnline) && settings.GetBool(Id::kAnalyseSelection)) {
        const ComRef<IHostSelection> selection = HostSelection();
        // If the host offers no selection object, both ends stay at 0,0, and the question is asked
        // unless the latest position is 0,0 too.
        HostPosition from{0, 0};
        HostPosition to{0, 0};
        if (selection)
            selection->GetSelection(0, &from, &to);
        const HostPosition latest = LatestPosition();
        // Record and tick must both match: a selection that ends at tick 500 of record 3 while the
        // data reaches tick 900 of record 3 brings up the question.
        if (to.record != latest.record || to.tick != latest.tick) {
            if (ShowMessage(kDiscontinuousSelectionString, MB_ICONINFORMATION | MB_OKCANCEL) == IDCANCEL)
                return;
            settings.SetBool(Id::kOnline, false);
        }
    }
    // A run that went refreshed the views as it ended.
    const bool ran = RunAnalysis(false, true);
    // Done whether or not the run went; only the Cancel above leaves the document unmarked.
    MarkModified();
    if (!ran)
        UpdateViews();
}

// The dialog edits a copy of the settings. Only when it ends with something other than IDCANCEL is
// the copy assigned to the document and the analysis run.
void NXDoc::ShowSettingsDialog(int32_t initialPage, HWND parent)
{
    HWND owner = nullptr;
    ComRef<IHostApplication> application;
    if (IUnknown* part = GetHostDocumentPart())
        part->QueryInterface(IID_IHostApplication, application.OutVoid());
    if (application)
        application->GetMainWindow(&owner);

    IHostDrevikDocument* data = GetDataDocument();
    {
        // Adopt takes over the reference that the call returns instead of adding one. The service
        // is needed only to show that it is there, so the block releases it before the dialog
        // opens.
        ComRef<IVYDetectionService> sibling =
            ComRef<IVYDetectionService>::Adopt(GetDocumentAttachedService(data));
        if (!sibling) {
            const KVT::String text = KVT::LoadResourceString(ModuleInstance(), kSiblingMissingString, true);
            const KVT::String caption = KVT::LoadResourceString(ModuleInstance(), kCaptionString, true);
            ::MessageBoxExW(owner, text.CStr(), caption.CStr(), MB_ICONERROR, 0);
            return;
        }
    }

    SettingsCollection& settings = GetSettings();
    SettingsDialogContext context;
    // The host's view (or selection) where it starts: the previews open on what the user sees.
    context.position = LatestPosition();
    // A negative record means that there is no position to show. The preview range, tick length
    // and value range are then all skipped, and the context keeps its initial values.
    if (context.position.record >= 0) {
        int32_t record = 0;
        LONGLONG start = 0, end = 0;
        double span = 1.0;
        GetPreviewRange(data, record, start, end, span);
        // The range's start holds tick and record in one 64-bit number, which is split here. This
        // must come before the two queries below, which use the record.
        context.position = HostPosition{HostPositionTick(start), HostPositionRecord(start)};
    }
    if (ComRef<IHostRecordData> records;
        GetRecordData() &&
        SUCCEEDED(GetRecordData()->QueryInterface(IID_IHostRecordData, records.OutVoid())) &&
        context.position.record >= 0)
        records->GetSecondsPerTick(kLatestFlags, context.position.record, &context.secondsPerTick);
    if (context.position.record >= 0)
        GetChannelValueRange(data, settings.GetLongValue(Id::kSourceChannel), context.position.record,
                             context.rangeMaximum, context.rangeMinimum);

    SettingsCollection working(settings);
    SettingsDialogRequest request{parent ? parent : owner, data, context, initialPage, working};
    INT_PTR result = IDCANCEL;
    try {
        result = mSettingsDialogRun(request);
    } catch (...) {
        // The exception goes on to the caller, but the previewed formulas must be put back first,
        // as they are after a Cancel.
        PutBackPreviewedFormulas();
        throw;
    }
    // Cancel, Escape, the close box and a dialog that could not run alike.
    if (result == IDCANCEL) {
        // Dropping the working copy discards the edited settings, but not the formulas previewed
        // while the dialog was open.
        PutBackPreviewedFormulas();
        return;
    }
    // Comes before Assign, so that the markers are removed while the settings they were shown
    // under still hold.
    HidePeakMarkers();
    settings.Assign(working);
    mPersist.SetModified(true);
    RegisterPersistence();
    // Read once and kept, so that BeginUpdate and EndUpdate stay paired even if the flag changes
    // during the analysis.
    const bool hold = IsHostFlagSet(data);
    if (hold && data)
        data->BeginUpdate();
    // May return without a run if the user cancels its question about the selection; the new
    // settings stay assigned all the same.
    AnalyzeNow();
    mNotifyManager = true;
    if (hold && data)
        data->EndUpdate(0);
}

} // namespace NX::Doc

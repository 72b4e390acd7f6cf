#include "host/analyse/GuiCommand.h"

#include "base/tests/support/WindowShot.h"
#include "host/analyse/AnalyseOptions.h"
#include "host/analyse/AnalyseRun.h"
#include "host/analyse/ProgressEcho.h"
#include "host/analyse/SettingsFileKeeper.h"
#include "host/app/MessageLoop.h"
#include "host/app/WindowFailure.h"
#include "host/mainwindow/MainWindow.h"
#include "hostclient/TypeIds.h"
#include "host/analyse/AnalyseCommand.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>

namespace Host::Analyse {

namespace {

// The view classes the document opens, by their GUIDs' type ids.
constexpr GUID kAnalysisViewClass = {
    0x3A0164E8, 0xC511, 0x47E2, {0xB3, 0x77, 0x56, 0xB9, 0x51, 0x26, 0xB5, 0x05}};
constexpr GUID kTableViewClass = {
    0xFD824C90, 0x4410, 0x4AE1, {0xBC, 0x6E, 0xC4, 0xFF, 0x47, 0xEA, 0x32, 0xC5}};
constexpr UINT_PTR kDialogShotTimer = 0x4E58;

unsigned long ViewClassId(StandInHost& host, const GUID& guid)
{
    return static_cast<unsigned long>(host.GetFramework().Types().IndexOf(guid)) << 16 | 1;
}

struct ShotOptions
{
    Options open;
    std::wstring pngFolder;
    bool verify = false;
};

ShotOptions ParseShotOptions(const std::vector<std::wstring>& args)
{
    ShotOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--png" && i + 1 < args.size())
            options.pngFolder = args[++i];
        else if (args[i] == L"--verify")
            options.verify = true;
        else if (!args[i].empty() && args[i][0] != L'-' && options.open.source.empty())
            options.open.source = args[i];
        else
            throw Failure{kExitUsage, L"unknown argument '" + args[i] + L"'"};
    }
    if (options.pngFolder.empty())
        throw Failure{kExitUsage, L"--png DIR is missing"};
    return options;
}

const wchar_t kGuiHelp[] =
    L"gui [FILE] [options]: the stand-in host's main window over the recording (the bundled example\n"
    L"without FILE) with the module's menus, views and settings dialog, until you close it.\n"
    L"It takes the options of analyse that choose the recording and its settings, with the same\n"
    L"checks: --type, --channel, --selection, --set, --rate, and\n"
    L"  --settings FILE       settings that --save-settings wrote; File > Save Settings writes\n"
    L"                        them back there\n"
    L"  --save-settings FILE  the settings after the options, written at once, and where File >\n"
    L"                        Save Settings writes them from then on\n"
    L"Exit asks before it drops settings changed since they were loaded or saved.\n"
    L"analyse --help explains each option.\n";

// analyse's options that choose the recording and its settings; those of its table are refused.
Options ParseGuiOptions(const std::vector<std::wstring>& args)
{
    for (const std::wstring& arg : args)
        if (arg == L"--output" || arg == L"--format" || arg == L"--record-column")
            throw Failure{kExitUsage, arg + L" is an option of analyse: the window writes no table (its "
                                            L"Table View exports one)"};
    try {
        return ParseOptions(args);
    } catch (const OptionError& e) {
        throw Failure{kExitUsage, e.Text()};
    }
}

// The main window over the document of the run, shown. With keepSettings, File saves the
// settings and Exit asks before it drops changed ones.
class Session
{
public:
    Session(StandInHost& host, const std::wstring& exeFolder, const Options& options, bool keepSettings)
        : mRun(host, exeFolder, mNoTable, mErr)
    {
        mRun.Prepare(options);
        // From here the module's diagnostics go to the error stream, as a host's do.
        mRun.KeepDiagnostics(false);
        if (keepSettings)
            mKeeper = std::make_unique<SettingsFileKeeper>(mRun, host.GetApplication(), options);
        // An extension's file (the Table View's export) never replaces what the window reads,
        // nor the settings file that File > Save Settings writes.
        mRun.HostDocument().SetWriteCheck([this](const std::wstring& path) {
            std::wstring refusal = mRun.RefusalToReplaceInputs(L"Export", path, L"this window");
            if (refusal.empty() && mKeeper && !mKeeper->File().empty() && SameFile(path, mKeeper->File()))
                refusal = L"Export " + path +
                          L": that is the settings file this window saves; give another file (it would be "
                          L"replaced)";
            return refusal;
        });
        ComRef<ICustomDocClass> documentClass;
        if (ComRef<IUnknown> found = host.GetFramework().Objects().Find(GetNXDocTypeId()))
            found->QueryInterface(IID_ICustomDocClass, documentClass.OutVoid());
        mMain = std::make_unique<MainWindow>(host, mRun.HostDocument(), mRun.Document(), documentClass.Get(),
                                             L"Norvex stand-in host - " + mRun.HostDocument().Name());
        mMain->SetSettingsKeeper(mKeeper.get());
        ShowWindow(mMain->Window(), SW_SHOWNORMAL);
        UpdateWindow(mMain->Window());
    }
    ~Session()
    {
        mMain.reset();
        PumpMessages();
        mRun.HostDocument().SetWriteCheck(nullptr);
    }
    MainWindow& Main() { return *mMain; }
    std::wstring Errors() const { return mErr.str(); }

private:
    std::ostringstream mNoTable;
    std::wostringstream mErr;
    AnalyseRun mRun;
    std::unique_ptr<SettingsFileKeeper> mKeeper; // outlives the window that asks it
    std::unique_ptr<MainWindow> mMain;
};

// The folder and those above it.
void MakeFolder(const std::wstring& folder)
{
    wchar_t full[MAX_PATH] = {};
    if (GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr))
        SHCreateDirectoryExW(nullptr, full, nullptr);
}

struct Shot
{
    std::wstring name;
    HWND window;
    // What --verify also asks of the picture; empty for nothing more.
    std::function<bool(const TestSupport::WindowPicture&, std::wostream&)> check;
};

// On the main window's picture: at every marker in view the trace's highest pixel (within a
// column of the marker's) is the row of the peak's value. A marker drawn over the trace would
// cut its peaks short.
bool CheckTracePeaks(const TestSupport::WindowPicture& picture, HWND window, TraceView& trace,
                     std::wostream& err)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    POINT origin{0, 0};
    ClientToScreen(trace.Window(), &origin);
    const int dx = origin.x - frame.left, dy = origin.y - frame.top;
    const TraceLayout layout = trace.Layout();
    bool good = true;
    for (const TraceMarker& marker : trace.Markers()) {
        const int x = trace.MarkerX(marker);
        const int row = trace.MarkerValueRow(marker);
        if (x < 1 || row < 0)
            continue;
        const RECT band = ChannelBand(layout, marker.channel);
        int highest = -1;
        for (int y = band.top; y < band.bottom && highest < 0; ++y)
            for (int column = x - 1; column <= x + 1; ++column)
                if (picture.Pixel(dx + column, dy + y) == kTraceLineColour)
                    highest = y;
        if (highest < 0 || std::abs(highest - row) > 1) {
            err << L"shot: main.png: the trace peaks at row " << highest << L" at the marker of tick "
                << marker.tick << L", its value's row is " << row << L"\n";
            good = false;
        }
    }
    return good;
}

// On a window's picture: the caption's close button shows its cross (the system draws it from a
// symbol font; without that font it would read as a letter). The cross's dark pixels are found in
// the caption's rightmost square and must mirror themselves left to right and top to bottom, with
// ink in the middle and at all four corners of their bounds, as no letter does.
bool CheckCloseButtonCross(const TestSupport::WindowPicture& picture, HWND window, const wchar_t* name,
                           std::wostream& err)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    TITLEBARINFO title{};
    title.cbSize = sizeof title;
    if (!GetTitleBarInfo(window, &title) || IsRectEmpty(&title.rcTitleBar)) {
        err << L"shot: " << name << L": the window has no caption\n";
        return false;
    }
    const RECT bar = title.rcTitleBar;
    const int size = bar.bottom - bar.top;
    const int left = bar.right - size - frame.left, top = bar.top - frame.top;
    const auto dark = [&](int x, int y) {
        const COLORREF c = picture.Pixel(left + x, top + y);
        return GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
    };
    int x0 = size, x1 = -1, y0 = size, y1 = -1, ink = 0;
    // The button's own edges (one or two pixels) are left out.
    for (int y = 3; y < size - 3; ++y)
        for (int x = 3; x < size - 3; ++x)
            if (dark(x, y)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                ++ink;
            }
    int mirrored = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (dark(x, y) && dark(x0 + x1 - x, y) && dark(x, y0 + y1 - y))
                ++mirrored;
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const bool cross = x1 - x0 >= 4 && y1 - y0 >= 4 && mirrored * 10 >= ink * 9 && dark(cx, cy) &&
                       dark(x0, y0) && dark(x1, y0) && dark(x0, y1) && dark(x1, y1);
    if (!cross) {
        err << L"shot: " << name << L": the close button shows no cross (" << ink << L" dark pixels, "
            << mirrored << L" of them mirrored, in " << (x1 - x0 + 1) << L"x" << (y1 - y0 + 1) << L")\n";
    }
    return cross;
}

// Saves the picture as folder\name; with verify reads it back and checks that it has the
// window's size and more than one colour.
bool SaveChecked(const TestSupport::WindowPicture& picture, int width, int height, const std::wstring& folder,
                 const std::wstring& name, bool verify, std::wostream& out, std::wostream& err)
{
    const std::wstring path = folder + L"\\" + name;
    if (!TestSupport::SavePicture(picture, path)) {
        err << L"shot: " << path << L" cannot be written\n";
        return false;
    }
    out << name << L" " << picture.Width() << L"x" << picture.Height() << L"\n";
    if (!verify)
        return true;
    const TestSupport::WindowPicture back = TestSupport::LoadPicture(path);
    if (back.Width() != width || back.Height() != height) {
        err << L"shot: " << name << L" is " << back.Width() << L"x" << back.Height() << L", its window "
            << width << L"x" << height << L"\n";
        return false;
    }
    const COLORREF first = back.Pixel(0, 0);
    for (int y = 0; y < back.Height(); y += 2)
        for (int x = 0; x < back.Width(); x += 2)
            if (back.Pixel(x, y) != first)
                return true;
    err << L"shot: " << name << L" is all of one colour\n";
    return false;
}

// Each window on top and painted, then saved.
bool SaveShots(const std::vector<Shot>& shots, const std::wstring& folder, bool verify, std::wostream& out,
               std::wostream& err)
{
    bool good = true;
    for (const Shot& shot : shots) {
        if (!IsWindow(shot.window)) {
            err << L"shot: no window for " << shot.name << L"\n";
            good = false;
            continue;
        }
        SetWindowPos(shot.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        RedrawWindow(shot.window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        PumpMessages();
        RECT r{};
        GetWindowRect(shot.window, &r);
        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(shot.window);
        good =
            SaveChecked(picture, r.right - r.left, r.bottom - r.top, folder, shot.name, verify, out, err) &&
            good;
        if (verify && shot.check)
            good = shot.check(picture, err) && good;
    }
    return good;
}

// The modal dialog the settings command runs: captured from its own loop, then cancelled.
struct DialogShot
{
    HWND owner = nullptr;
    HWND dialog = nullptr;
    TestSupport::WindowPicture picture;
    int width = 0;
    int height = 0;
    int ticks = 0;
};
DialogShot* gDialogShot = nullptr;

// The dialog the modal run shows over the main window.
BOOL CALLBACK FindOwnedDialog(HWND window, LPARAM found) noexcept
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == gDialogShot->owner &&
        lstrcmpW(name, L"#32770") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Captures the dialog once it shows, then cancels it.
void CaptureOwnedDialog()
{
    if (!gDialogShot)
        return;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindOwnedDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog)
        return;
    if (!gDialogShot->dialog) {
        gDialogShot->dialog = dialog;
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        gDialogShot->picture = TestSupport::CaptureWindow(dialog);
        RECT r{};
        GetWindowRect(dialog, &r);
        gDialogShot->width = r.right - r.left;
        gDialogShot->height = r.bottom - r.top;
    }
    // Cancel, and should the dialog not take it, close it.
    if (++gDialogShot->ticks > 5)
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    else
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void CALLBACK CaptureDialog(HWND window, UINT message, UINT_PTR, DWORD) noexcept
{
    try {
        CaptureOwnedDialog();
    } catch (...) {
        OWL::LogHandlerFailure(message, window);
    }
}

} // namespace

// The host's message boxes shown to the person at the display while it lives.
class ShownMessageBoxes
{
public:
    explicit ShownMessageBoxes(HostApplication& application) : mApplication(application)
    {
        mApplication.SetMessageBoxHandler(
            [](HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int type) {
                return MessageBoxW(owner, text, caption, type);
            });
    }
    ~ShownMessageBoxes() { mApplication.SetMessageBoxHandler(nullptr); }
    ShownMessageBoxes(const ShownMessageBoxes&) = delete;
    ShownMessageBoxes& operator=(const ShownMessageBoxes&) = delete;

private:
    HostApplication& mApplication;
};

int RunGui(const std::vector<std::wstring>& args, StandInHost& host, const std::wstring& exeFolder,
           std::wostream& out, std::wostream& err, const std::function<void(MainWindow&)>& started)
{
    try {
        const Options options = ParseGuiOptions(args);
        if (options.help) {
            out << kGuiHelp;
            return out ? kExitDone : kExitFailed;
        }
        // A person answers the module's message boxes here.
        const ShownMessageBoxes shown(host.GetApplication());
        // Until the window shows, the reading of a long recording (minutes for hours of samples)
        // is told on the error stream, as the main job tells it; Ctrl-C ends it there.
        auto reading = std::make_unique<ProgressEcho>(host.GetProgress(), err);
        Session session(host, exeFolder, options, true);
        reading.reset();
        MainWindow& main = session.Main();
        if (started)
            started(main);
        return RunMessageLoop([&main](MSG& msg) { return main.TranslateKeys(msg); });
    } catch (const Failure& failure) {
        err << L"gui: " << failure.text << L"\n";
        return failure.code;
    }
}

int RunShot(const std::vector<std::wstring>& args, StandInHost& host, const std::wstring& exeFolder,
            std::wostream& out, std::wostream& err)
{
    try {
        const ShotOptions options = ParseShotOptions(args);
        Session session(host, exeFolder, options.open, false);
        MainWindow& main = session.Main();
        SetWindowPos(main.Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
        PumpMessages();
        main.RunCommand(main.CommandOf(L"Norvex|Analyze"));
        main.RunCommand(main.CommandOf(L"Norvex|Analysis View"));
        main.RunCommand(main.CommandOf(L"Norvex|Table View"));
        PumpMessages();
        // Event 2 current as a click on its marker makes it.
        const std::vector<TraceMarker>& markers = main.Trace().Markers();
        if (markers.size() < 2)
            throw Failure{kExitFailed, L"the analysis marked fewer than two events"};
        main.SelectMarker(markers[1]);
        PumpMessages();
        std::vector<Shot> shots = {
            {L"main.png", main.Window(),
             [&main](const TestSupport::WindowPicture& picture, std::wostream& problems) {
                 const bool peaks = CheckTracePeaks(picture, main.Window(), main.Trace(), problems);
                 return CheckCloseButtonCross(picture, main.Window(), L"main.png", problems) && peaks;
             }},
            {L"analysis-view.png", main.ViewWindow(ViewClassId(host, kAnalysisViewClass)), {}},
            {L"table-view.png", main.ViewWindow(ViewClassId(host, kTableViewClass)), {}},
        };
        MakeFolder(options.pngFolder);
        bool good = SaveShots(shots, options.pngFolder, options.verify, out, err);

        DialogShot dialog;
        dialog.owner = main.Window();
        gDialogShot = &dialog;
        const UINT_PTR timer = SetTimer(nullptr, kDialogShotTimer, 50, &CaptureDialog);
        main.RunCommand(main.CommandOf(L"Norvex|Settings"));
        KillTimer(nullptr, timer);
        gDialogShot = nullptr;
        if (dialog.picture.IsEmpty()) {
            err << L"shot: the settings dialog was not captured\n";
            good = false;
        } else {
            good = SaveChecked(dialog.picture, dialog.width, dialog.height, options.pngFolder,
                               L"settings.png", options.verify, out, err) &&
                   good;
        }
        err << session.Errors();
        return good ? kExitDone : kExitFailed;
    } catch (const Failure& failure) {
        err << L"shot: " << failure.text << L"\n";
        return failure.code;
    }
}

} // namespace Host::Analyse

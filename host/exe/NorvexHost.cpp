// norvex-host.exe: the stand-in host from the command line. It loads the module norvex.dll
// from its own folder and reaches the module's functions through the class objects that the
// module registers with the framework.
//   norvex-host eval EXPRESSION [SOURCE]
//   norvex-host analyse [SOURCE] [options]   (analyse alone prints its options)
//   norvex-host gui [SOURCE]                 the main window with the module's document and views
//   norvex-host shot [SOURCE] --png DIR [--verify]   the same windows saved as PNG files
//   norvex-host selfcheck [--seed N]
//   norvex-host example                      writes the bundled example recording (CSV)
#include "host/ModuleLoader.h"
#include "platform/ExitNote.h"
#include "platform/owl/UniqueHandle.h"
#include "host/SelfCheckCommand.h"
#include "host/StandInHost.h"
#include "host/analyse/AnalyseCommand.h"
#include "host/analyse/ExampleRecording.h"
#include "host/analyse/GuiCommand.h"
#include "host/analyse/Utf8Stream.h"
#include "host/calc/CalcService.h"
#include "host/calc/EvalCommand.h"
#include "host/vy/CycleExtension.h"

#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace {

// The folder of the host (and of the module beside it).
std::wstring ExeFolder()
{
    const std::wstring module = Host::ModulePathBesideHost();
    const size_t slash = module.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : module.substr(0, slash);
}

int RunHost()
{
    // The arguments as the system gives them, in UTF-16.
    int argc = 0;
    const OWL::TLocalHandle arguments(CommandLineToArgvW(GetCommandLineW(), &argc));
    wchar_t** argv = static_cast<wchar_t**>(arguments.Get());
    if (!argv || argc < 2) {
        std::wcerr
            << L"usage: norvex-host eval EXPRESSION [SOURCE] | analyse [SOURCE] [options] | gui [SOURCE] | "
               L"shot [SOURCE] --png DIR [--verify] | selfcheck [--seed N] | example\n";
        return 2;
    }
    const std::wstring command = argv[1];
    std::vector<std::wstring> args(argv + 2, argv + argc);
    if (command == L"example") {
        // Needs neither the module nor the framework.
        _setmode(_fileno(stdout), _O_BINARY);
        std::cout << Host::Analyse::ExampleRecordingCsv();
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    if (command != L"eval" && command != L"analyse" && command != L"analyze" && command != L"selfcheck" &&
        command != L"gui" && command != L"shot") {
        std::wcerr << L"norvex-host: unknown command '" << command << L"'\n";
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = 0;
    {
        // Freed after the host has shut its framework down: the module's class objects live in it.
        Host::ModuleLoader module;
        Host::StandInHost host;
        // Only gui has a person at the display; elsewhere a box the module shows is answered
        // as it comes, so that no run waits for a click.
        if (command != L"gui")
            host.AnswerMessageBoxes();
        Host::Calc::InstallCalcService(host.GetFramework());
        // The sibling cycle-measuring extension: its "VYDetect" feeds the module's "PeakVantConvert".
        Host::VY::InstallCycleExtension(host.GetFramework());
        try {
            const HRESULT hr = host.Register();
            if (FAILED(hr))
                throw std::runtime_error("cannot register the host's objects");
            module.Load(Host::ModulePathBesideHost(), static_cast<IUnknown*>(&host.GetFramework()));
        } catch (const std::exception& e) {
            std::wcerr << L"norvex-host: " << e.what() << L"\n";
            result = 1;
        }
        if (result == 0) {
            // The module's functions are the class objects it registered with the framework.
            Host::Calc::FunctionTable functions;
            for (const auto& classObject : host.GetFramework().Objects().ClassObjects())
                functions.Add(classObject.Get());
            if (command == L"selfcheck")
                result = Host::RunSelfCheck(args, host.GetTestRegistry(), std::wcout, std::wcerr);
            else if (command == L"gui")
                result = Host::Analyse::RunGui(args, host, ExeFolder(), std::wcout, std::wcerr);
            else if (command == L"shot")
                result = Host::Analyse::RunShot(args, host, ExeFolder(), std::wcout, std::wcerr);
            else if (command == L"eval")
                result = Host::Calc::RunEval(args, functions, std::wcout, std::wcerr);
            else {
                // The table goes out as bytes (UTF-8, or the file's own); messages in UTF-8.
                _setmode(_fileno(stdout), _O_BINARY);
                Host::Analyse::Utf8Stream err(stderr);
                result = Host::Analyse::RunAnalyse(args, host, ExeFolder(), std::cout, err);
                std::cout.flush();
                // The C library may only mark a failed write on the stream, without an error from
                // the flush: the table then never reached its reader.
                if (result == 0 && std::ferror(stdout)) {
                    err << L"analyse: the table cannot be written to the standard output\n";
                    result = 1;
                }
                err.flush();
            }
            std::wcout.flush();
        }
    }
    CoUninitialize();
    return result;
}

} // namespace

int main()
{
    const Platform::ExitNote note;
    return note.Write(RunHost());
}

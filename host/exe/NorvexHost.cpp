// norvex-host.exe: the stand-in host from the command line.
//   norvex-host eval EXPRESSION [SOURCE]
#include "host/StandInHost.h"
#include "host/calc/CalcService.h"
#include "host/calc/EvalCommand.h"

#include <objbase.h>
#include <shellapi.h>

#include <iostream>

int main()
{
    // The arguments as the system gives them, in UTF-16.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
    {
        std::wcerr << L"usage: norvex-host eval EXPRESSION [SOURCE]\n";
        return 2;
    }
    const std::wstring command = argv[1];
    std::vector<std::wstring> args(argv + 2, argv + argc);
    if (command != L"eval")
    {
        std::wcerr << L"norvex-host: unknown command '" << command << L"'\n";
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = 0;
    {
        Host::StandInHost host;
        Host::Calc::InstallCalcService(host.GetFramework());
        // The module's functions are the class objects registered with the framework.
        Host::Calc::FunctionTable functions;
        for (const auto& classObject : host.GetFramework().Objects().ClassObjects())
            functions.Add(classObject.Get());
        result = Host::Calc::RunEval(args, functions, std::wcout, std::wcerr);
        std::wcout.flush();
    }
    CoUninitialize();
    LocalFree(argv);
    return result;
}

// A framework library that lacks DllGetClassObject: what a broken install leaves behind.
#include <windows.h>

extern "C" __declspec(dllexport) int NorvexNoFramework()
{
    return 0;
}

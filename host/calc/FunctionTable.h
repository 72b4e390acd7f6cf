// The module's expression functions as the host knows them: read once from each class
// object that answers ICalcEnumClass2 and ICalcNumericParamsFuncClass, found by name or alias
// without regard to case.
#pragma once

#include "host/calc/Program.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/ICalcNumericParamsFuncClass.h"

#include <deque>
#include <map>

namespace Host::Calc {

class FunctionTable
{
public:
    // Reads a class object's function; false (and nothing added) when it is not a function
    // class, does not describe itself, or reports what cannot be used (a name the language
    // cannot call, a parameter or alias list without its end). A name or alias already
    // taken keeps its first function.
    bool Add(IUnknown* classObject);

    const FunctionInfo* Find(const std::wstring& name) const;
    ICalcEnumClass2* GetClassObject(const FunctionInfo& function) const;
    size_t Count() const { return mFunctions.size(); }

private:
    struct Entry
    {
        FunctionInfo info;
        ComRef<ICalcEnumClass2> classObject;
        ComRef<ICalcNumericParamsFuncClass> params;
    };
    std::deque<Entry> mFunctions;           // stable addresses for FunctionInfo pointers
    std::map<std::wstring, size_t> mByName; // lower-case names and aliases
};

// Binds names to a function table, and optionally to host objects.
class TableContext : public BindContext
{
public:
    explicit TableContext(const FunctionTable& table) : mTable(table) {}
    const FunctionInfo* FindFunction(const std::wstring& lowerName) override
    {
        return mTable.Find(lowerName);
    }

private:
    const FunctionTable& mTable;
};

} // namespace Host::Calc

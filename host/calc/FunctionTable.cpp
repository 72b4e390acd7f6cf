/*
 * Reads what module class objects report about their functions and makes it findable by name or
 * alias. Add fills a local Entry step by step and moves it into the table only after its checks
 * have passed, so a refused class object is not entered. Find goes from a lower-cased name through
 * an index to the stored description, and GetClassObject goes back from that description to the
 * class object.
 */
#include "host/calc/FunctionTable.h"

#include "base/String.h"

namespace Host::Calc {

namespace {

// A class object reports no more than this; a list without its end is not trusted further.
constexpr long kMaxAliases = 64;
constexpr long kMaxParams = 256;

bool IsCallableName(const std::wstring& name)
{
    if (name.empty() ||
        !((name[0] >= L'a' && name[0] <= L'z') || (name[0] >= L'A' && name[0] <= L'Z') || name[0] == L'_'))
        return false;
    for (wchar_t c : name)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return false;
    return true;
}

} // namespace

bool FunctionTable::Add(IUnknown* classObject)
{
    if (!classObject)
        return false;
    Entry entry;
    if (FAILED(classObject->QueryInterface(IID_ICalcEnumClass2, entry.classObject.OutVoid())) ||
        !entry.classObject)
        return false;
    if (FAILED(classObject->QueryInterface(IID_ICalcNumericParamsFuncClass, entry.params.OutVoid())) ||
        !entry.params)
        return false;

    FunctionInfo& f = entry.info;
    KVT::String name;
    long typeId = 0, paramCount = 0, sourceCount = 0, functionFlags = 0, resultFlags = 0;
    {
        KVT::StringOutParam out(name);
        if (FAILED(entry.params->GetFunctionInfo(out, &typeId, &paramCount, &sourceCount, &functionFlags,
                                                 &resultFlags)))
            return false;
    }
    f.name = name.ToWString();
    // Sources count among the parameters, so 2 parameters with 3 sources are refused. The
    // parameter count is bounded before the loop below runs on it; 256 still passes.
    if (!IsCallableName(f.name) || paramCount < 0 || paramCount > kMaxParams || sourceCount < 0 ||
        sourceCount > paramCount)
        return false;
    f.typeId = typeId;
    f.sourceCount = sourceCount;
    f.functionFlags = functionFlags;
    f.resultFlags = resultFlags;
    KVT::String description;
    {
        KVT::StringOutParam out(description);
        entry.classObject->GetDescription(out);
    }
    f.description = description.ToWString();

    for (long i = 0; i < paramCount; ++i) {
        FunctionParam p;
        KVT::String paramName;
        {
            KVT::StringOutParam out(paramName);
            // S_FALSE refuses too: a skipped parameter would shift the positions of those after
            // it.
            if (entry.params->GetParamInfo(i, &p.upper, &p.lower, &p.flags, out) != S_OK)
                return false;
        }
        p.name = paramName.ToWString();
        f.params.push_back(p);
    }

    // Aliases up to "ALEND"; an empty text also ends the list.
    for (long i = 0;; ++i) {
        // The end must come within the first 64 answers: 63 aliases and "ALEND" pass, a 64th alias
        // refuses the whole function.
        if (i >= kMaxAliases)
            return false;
        KVT::String alias;
        {
            KVT::StringOutParam out(alias);
            if (FAILED(entry.params->GetAlias(i, out)))
                break;
        }
        const std::wstring text = alias.ToWString();
        if (text.empty() || text == L"ALEND")
            break;
        if (IsCallableName(text))
            f.aliases.push_back(text);
    }

    ComRef<ICalcNumericParamsFuncClass> params = entry.params;
    // The callback holds its own reference to the class object, so it does not depend on entry,
    // which is moved away below.
    f.acceptsSource = [params](int index, LONG flags) { return params->AcceptsSource(index, flags); };

    const size_t index = mFunctions.size();
    mFunctions.push_back(std::move(entry));
    const FunctionInfo& added = mFunctions.back().info;
    // emplace leaves a taken key alone. A function whose name is taken is still stored and
    // counted, and a free alias still finds it.
    mByName.emplace(LowerName(added.name), index);
    for (const auto& alias : added.aliases)
        mByName.emplace(LowerName(alias), index);
    return true;
}

const FunctionInfo* FunctionTable::Find(const std::wstring& name) const
{
    auto it = mByName.find(LowerName(name));
    return it == mByName.end() ? nullptr : &mFunctions[it->second].info;
}

ICalcEnumClass2* FunctionTable::GetClassObject(const FunctionInfo& function) const
{
    // Compares addresses, not contents: a copy of a description gives null.
    for (const auto& e : mFunctions)
        if (&e.info == &function)
            return e.classObject.Get();
    return nullptr;
}

} // namespace Host::Calc

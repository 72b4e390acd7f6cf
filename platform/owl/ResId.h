#pragma once
#include <windows.h>

namespace OWL {

// A resource identifier: an integer id or a resource name.
class TResId
{
public:
    TResId() : mId(nullptr) {}
    TResId(int id) : mId(MAKEINTRESOURCEW(id)) {}
    TResId(LPCWSTR name) : mId(name) {}

    bool IsString() const { return !IS_INTRESOURCE(mId); }
    bool IsNull() const { return mId == nullptr; }
    int GetInt() const { return static_cast<int>(reinterpret_cast<ULONG_PTR>(mId)); }
    LPCWSTR GetPointerRepresentation() const { return mId; }
    operator LPCWSTR() const { return mId; }

private:
    LPCWSTR mId;
};

} // namespace OWL

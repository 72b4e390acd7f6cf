// The framework's type registry: GUIDs get 16-bit type indices in order of first request.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/ITypeRegistry.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Host {

class TypeRegistry : public ComPart<ITypeRegistry>
{
public:
    // Indices stay below 0x8000: ids with the top bit set are the framework's fixed ids.
    static constexpr unsigned short kFirstIndex = 1;
    static constexpr unsigned short kLastIndex = 0x7FFF;

    explicit TypeRegistry(IUnknown& owner) : ComPart(owner) {}

    // The index of a GUID, registering it when new; 0 when the registry is full.
    unsigned short IndexOf(const GUID& type);
    bool GuidOf(unsigned short index, GUID& type) const;
    std::wstring IdText(unsigned long id) const;
    bool IdFromText(const std::wstring& text, unsigned long& id);

    HRESULT STDMETHODCALLTYPE GetTypeIndex(const GUID* type, unsigned short* index) override;
    HRESULT STDMETHODCALLTYPE GetTypeGuid(unsigned short index, GUID* type) override;
    HRESULT STDMETHODCALLTYPE GetIdText(long reserved, unsigned long id, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE GetIdFromText(long reserved, BSTR text, unsigned long* id) override;

private:
    struct GuidLess
    {
        bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
    };

    mutable std::mutex mLock;
    std::map<GUID, unsigned short, GuidLess> mIndices;
    std::vector<GUID> mGuids; // index kFirstIndex + i names mGuids[i]
};

} // namespace Host

// Maps a source channel's units to the units a custom-units trace reports (the settings
// previews' mappers: the source's own units, or those of a detection function).
#pragma once

#include "base/String.h"

#include <windows.h>

namespace DrevikDraw {

class UnitMapper
{
public:
    UnitMapper(LONG sourceChannel, LONG requestFlags)
        : mSourceChannel(sourceChannel), mRequestFlags(requestFlags)
    {
    }

    // out: the units shown for source units (of prefix index prefixIn); outPrefix: the prefix
    // index of out (the value axes' index 1 to 14).
    virtual void MapUnits(KVT::String& out, const KVT::String& source, int prefixIn, int* outPrefix) = 0;

    LONG GetSourceChannel() const { return mSourceChannel; }
    LONG GetRequestFlags() const { return mRequestFlags; }

protected:
    // Mappers hold plain values only and are freed as plain objects (DeleteUnitMapper).
    ~UnitMapper() = default;

private:
    LONG mSourceChannel;
    LONG mRequestFlags;
};

// Frees a mapper made with new; its class must be trivially destructible.
void DeleteUnitMapper(UnitMapper* mapper) noexcept;

// The factor by which values in base units are multiplied for display at a prefix index of
// the value axes (index 1 and 8: none, 7: m gives 1e3); 1.0 for indices outside 1 to 14.
double UnitPrefixFactor(int index);

} // namespace DrevikDraw

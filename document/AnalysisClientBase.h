// The part of an analysis document that takes part in the host's analysis manager: the
// manager it registered with, the id it was given, and the four operations the manager's
// events and the document's first ready event call. No COM object of its own.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IAnalysisManager.h"

#include <cstdint>

namespace AnalysisManager {

template <class D> class AnalysisClientBase
{
public:
    AnalysisClientBase() = default;
    AnalysisClientBase(const AnalysisClientBase&) = delete;
    AnalysisClientBase& operator=(const AnalysisClientBase&) = delete;
    virtual ~AnalysisClientBase() = default;

    // Registers with the manager found through the two framework values; 1 when registered,
    // 0 when there is no manager or it refused.
    virtual int Register(std::uint32_t first, std::uint32_t second) = 0;
    // Tells the manager the stored region (manager event 7).
    virtual void ReportRegion(std::uint32_t value) = 0;
    // The manager drops the client's analysis (event 5), or brings it back (event 6).
    virtual void Discard(std::uint32_t value) = 0;
    virtual void Restore(std::uint32_t value) = 0;

    IAnalysisManager* GetAnalysisManager() const { return mAnalysisManager.Get(); }
    LONG GetClientId() const { return mClientId; }

protected:
    ComRef<IAnalysisManager> mAnalysisManager;
    LONG mClientId = -1;
};

} // namespace AnalysisManager

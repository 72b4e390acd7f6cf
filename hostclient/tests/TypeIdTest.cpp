// Type ids are (index << 16) | n, with the index asked for once per GUID family.
#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIds.h"
#include "hostclient/tests/FakeFramework.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

namespace {

using HostClientTests::TheFramework;

// Sums over all families, so a test can show that an id was made without any index request,
// whichever GUID such a request would have named.
int TotalIndexCalls()
{
    int total = 0;
    for (const auto& [guid, calls] : TheFramework().indexCalls)
        total += calls;
    return total;
}

TEST(TypeIds, OneRegistryCallPerFamilyAndMessagesShareTheCommandsIds)
{
    // The answer has to be in place before the first id of this family is asked for, because the
    // index is fetched only then.
    TheFramework().indices[NX::NXDocGUID] = {0x1234, S_OK};

    EXPECT_EQ(0x12340000u, GetNXDocTypeId());
    EXPECT_EQ(0x12340001u, GetNXDocCommandId1());
    EXPECT_EQ(0x12340002u, GetNXDocCommandId2());
    // Here n is 12, which is C in hexadecimal: (0x1234 << 16) | 12 is 0x1234000C.
    EXPECT_EQ(0x1234000Cu, GetNXDocCommandId12());
    EXPECT_EQ(GetNXDocTypeId(), NXAnalyzeMsgId::GetId());
    EXPECT_EQ(GetNXDocCommandId1(), NXCopyToDataSheetMsgId::GetId());
    EXPECT_EQ(0x12340003u, NXClearAnalysisMsgId::GetId());
    EXPECT_EQ(1, TheFramework().indexCalls[NX::NXDocGUID]);
}

TEST(TypeIds, TopIndexIsNeverSignExtended)
{
    // The highest 16-bit index sets the top bit of the id; with n = 44, which is 0x2C, the result
    // must be 0xFFFF002C.
    TheFramework().indices[kHostDocEventGUID] = {0xFFFF, S_OK};

    EXPECT_EQ(0xFFFF002Cu, GetHostDocEventId44());
    EXPECT_EQ(0xFFFF0004u, GetHostDocEventId4());

    HostNotificationKey key{};
    // The getter fills the caller's key and returns that same pointer.
    EXPECT_EQ(&key, GetHostDocEventId52(&key, 0x8877665544332211ULL));
    EXPECT_EQ(0xFFFF0034u, key.id);
    EXPECT_EQ(0x8877665544332211ULL, key.value);
    // The value follows the four-byte id directly, with no padding up to an eight-byte boundary.
    EXPECT_EQ(4u, offsetof(HostNotificationKey, value));
    EXPECT_EQ(1, TheFramework().indexCalls[kHostDocEventGUID]);
}

TEST(TypeIds, RegistryFailureLeavesIndexZero)
{
    // An index that comes with a failure code is ignored, so the ids are n alone. The failure is
    // remembered too: three getters still make one call.
    TheFramework().indices[kHostChildObjectGUID] = {0x0777, E_FAIL};

    EXPECT_EQ(5u, GetHostChildEventId5());
    EXPECT_EQ(6u, GetHostChildEventId6());
    EXPECT_EQ(7u, GetHostChildEventId7());
    EXPECT_EQ(1, TheFramework().indexCalls[kHostChildObjectGUID]);
}

TEST(TypeIds, FixedIdAsksNobody)
{
    // Compared as a difference, since tests that ran earlier in this process may have left counts
    // behind.
    const int before = TotalIndexCalls();
    EXPECT_EQ(0x80000000u, GetHostFixedEventId());
    EXPECT_EQ(before, TotalIndexCalls());
}

TEST(TypeIds, ConcurrentFirstCallersShareOneRegistryCall)
{
    // Called on this thread first, so that the threads below compete only for the family's index
    // and not for the accessor's first use.
    ASSERT_NE(nullptr, TypeRegistryAccessor::Get());
    TheFramework().indices[kFormulaSourceGUID] = {0x0321, S_OK};

    std::vector<unsigned long> ids(8);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector that is not resized, so no lock is needed; i
    // is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&ids, i] { ids[i] = GetFormulaSourceTypeId(); });
    for (auto& thread : threads)
        thread.join();
    for (unsigned long id : ids)
        EXPECT_EQ(0x03210000u, id);
    EXPECT_EQ(1, TheFramework().indexCalls[kFormulaSourceGUID]);
}

} // namespace

// The graph's display colours come from six keyed display values of the document, read in a
// fixed order with the host's three read operations, through the stand-in's key service and
// the host application's view host.
#include "host/com/ComObject.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/GraphDisplayColours.h"
#include "hostclient/ViewBase.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

// Display values a test chooses; records which key was read with which operation.
class ScriptedDisplayValues : public Host::ComObject<IHostDisplayValues>
{
public:
    // Keyed by property id. An id that is missing here stands for a value the host cannot read.
    std::map<unsigned long, LONG> values;
    // Each read in the order it came, as the key's id and the number 1, 2 or 3 of the operation
    // used.
    std::vector<std::pair<unsigned long, int>> reads;

    HRESULT STDMETHODCALLTYPE ReadFirst(IHostPropertyKey* key, LONG* value) override
    {
        return Read(key, 1, value);
    }
    HRESULT STDMETHODCALLTYPE ReadSecond(IHostPropertyKey* key, LONG* value) override
    {
        return Read(key, 2, value);
    }
    HRESULT STDMETHODCALLTYPE ReadThird(IHostPropertyKey* key, LONG* value) override
    {
        return Read(key, 3, value);
    }

private:
    // The three operations share this body and differ only in the number they record.
    HRESULT Read(IHostPropertyKey* key, int operation, LONG* value)
    {
        unsigned long id = 0;
        long channel = 0, index = 0;
        if (!key || FAILED(key->GetKey(&id, &channel, &index)))
            return E_INVALIDARG;
        // Recorded before the lookup, so reads that fail are counted too. The test with no values
        // at all relies on this to see six reads.
        reads.emplace_back(id, operation);
        const auto found = values.find(id);
        // On failure the caller's value is not written, so whatever it held before stays.
        if (found == values.end())
            return E_FAIL;
        *value = found->second;
        return S_OK;
    }
};

TEST(GraphDisplayColours, ReadsTheSixKeysInOrderWithTheirOperations)
{
    auto values = ComRef<ScriptedDisplayValues>::Adopt(new ScriptedDisplayValues);
    values->values = {{0x800C000C, 2}, {0x800C000D, 3},  {0x800C000A, 0x00010004},
                      {0x800C000B, 7}, {0x800C000E, -5}, {0x800C0009, 1}};
    ExtLib::GraphDisplayColours colours(values.Get());
    colours.LoadFromHost();

    // The order of the calls is part of what is checked, as is the operation used for each key.
    // The map of values above is sorted by id and says nothing about order.
    const std::vector<std::pair<unsigned long, int>> order = {
        {0x800C000C, 1}, {0x800C000D, 1}, {0x800C000A, 1}, {0x800C000B, 2}, {0x800C000E, 3}, {0x800C0009, 2}};
    EXPECT_EQ(order, values->reads);
    EXPECT_EQ(2, colours.mLineValue);
    const TraceColourTable& table = GetTraceColourTable();
    // The palette value is taken modulo the table's size, so 3 is wrapped here in the same way in
    // case the table is shorter than that.
    EXPECT_EQ(table.colours[3 % table.count], colours.mTraceColour);
    // Only the low 16 bits name the host colour; the stand-in's view host has blue at 4.
    ASSERT_TRUE(colours.mViewHost);
    EXPECT_EQ(RGB(0, 0, 255), colours.mBackgroundColour);
    EXPECT_EQ(7, colours.mGridDotted);
    EXPECT_EQ(-5, colours.mGridColour);
    EXPECT_EQ(1, colours.mGridShown);
}

TEST(GraphDisplayColours, ALineValueOfZeroBecomesOneAndPaletteIndexesWrap)
{
    const TraceColourTable& table = GetTraceColourTable();
    // The palette values are built from the table's own size. A value equal to the count comes
    // round to colour 0, and count + 2 to colour 2. The last one, 0x00050001, has 1 in its low 16
    // bits and expects colour 1.
    const struct
    {
        LONG line;
        LONG expectedLine;
        LONG palette;
        COLORREF expectedTrace;
    } cases[] = {
        {0, 1, 0, table.colours[0]},
        {1, 1, static_cast<LONG>(table.count), table.colours[0]},
        {4, 4, static_cast<LONG>(table.count) + 2, table.colours[2]},
        {0, 1, 0x00050001, table.colours[1]},
    };
    for (const auto& c : cases) {
        auto values = ComRef<ScriptedDisplayValues>::Adopt(new ScriptedDisplayValues);
        // Only the line and palette keys are given. The other four reads fail, which does not
        // disturb these two results.
        values->values = {{0x800C000C, c.line}, {0x800C000D, c.palette}};
        ExtLib::GraphDisplayColours colours(values.Get());
        colours.LoadFromHost();
        EXPECT_EQ(c.expectedLine, colours.mLineValue) << c.line;
        EXPECT_EQ(c.expectedTrace, colours.mTraceColour) << c.palette;
    }
}

TEST(GraphDisplayColours, KeysTheHostCannotReadLeaveTheirFields)
{
    auto values = ComRef<ScriptedDisplayValues>::Adopt(new ScriptedDisplayValues);
    ExtLib::GraphDisplayColours colours(values.Get());
    // A colour set beforehand shows whether a failed read overwrites the field.
    colours.mBackgroundColour = RGB(1, 2, 3);
    colours.LoadFromHost();
    // A key that cannot be read does not stop the loading; the remaining ones are still asked for.
    EXPECT_EQ(6u, values->reads.size());
    EXPECT_EQ(1, colours.mLineValue);
    EXPECT_EQ(RGB(1, 2, 3), colours.mBackgroundColour);

    // Without a source there is nothing to read from, and LoadFromHost must leave the defaults
    // standing.
    ExtLib::GraphDisplayColours withoutSource;
    withoutSource.LoadFromHost();
    EXPECT_EQ(1, withoutSource.mLineValue);
    // The graph library's own grid: light blue lines, shown.
    EXPECT_EQ(RGB(0xAF, 0xAF, 0xFF), withoutSource.GridColour());
    EXPECT_FALSE(withoutSource.GridDotted());
    EXPECT_TRUE(withoutSource.GridShown());
}

TEST(GraphDisplayColours, TheViewHostLooksUpHostColourIndexes)
{
    ComRef<IHostViewHost> viewHost = ExtLib::GetHostViewHost();
    ASSERT_TRUE(viewHost);
    EXPECT_EQ(RGB(255, 0, 0), ExtLib::HostColour(viewHost.Get(), 2));
    // The high word is ignored: 0x7FFF0002 has 2 in its low 16 bits and so gives the same red as
    // index 2.
    EXPECT_EQ(RGB(255, 0, 0), ExtLib::HostColour(viewHost.Get(), 0x7FFF0002));
    COLORREF colour = 0;
    // The view host refuses index 16 with an error, and HostColour turns that into black. A null
    // view host gives black as well, so callers always get a usable colour.
    EXPECT_EQ(E_INVALIDARG, viewHost->GetColour(16, &colour));
    EXPECT_EQ(RGB(0, 0, 0), ExtLib::HostColour(viewHost.Get(), 16));
    EXPECT_EQ(RGB(0, 0, 0), ExtLib::HostColour(nullptr, 1));
}

} // namespace

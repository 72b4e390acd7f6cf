/*
 * Holds the elements of one storage in memory and moves them to and from the chain of the owner
 * element. Store writes a complete new chain through WriteTo and only then swaps it into the
 * owner, while Load fills a separate list and swaps it in at the end. In both directions a failure
 * part way leaves the earlier state in force.
 */
#include "base/storage/ElementTable.h"

#include "base/storage/StorageAllocator.h"

using namespace StorageFormat;

// Clearing bit 5 makes a (0x61) equal A (0x41), but also { equal [. The unit where the loop stops
// decides: for "ab" and "abc" it is unit 2, where 0 meets 0x43, so a prefix does not match.
bool ElementTable::NamesMatch(const wchar_t* stored, const wchar_t* asked) noexcept
{
    constexpr wchar_t kCase = 0x20;
    size_t i = 0;
    while (i < kMaxNameUnits && stored[i] != 0 && asked[i] != 0 &&
           (stored[i] & ~kCase) == (asked[i] & ~kCase))
        ++i;
    return (stored[i] & ~kCase) == (asked[i] & ~kCase);
}

bool ElementTable::Append(std::unique_ptr<Element> element)
{
    // On false the element is destroyed with the parameter, so the caller no longer has it.
    if (mElements.size() >= kMaxElements)
        return false;
    mElements.push_back(std::move(element));
    return true;
}

void ElementTable::RemoveAt(size_t i)
{
    // Erasing destroys the element, and with it the target of any pointer that Find returned for
    // it.
    if (i < mElements.size())
        mElements.erase(mElements.begin() + static_cast<std::ptrdiff_t>(i));
}

Element* ElementTable::Find(const wchar_t* name, uint32_t type) const
{
    for (const auto& element : mElements) {
        if ((type == 0 || element->type == type) && NamesMatch(element->name, name))
            return element.get();
    }
    return nullptr;
}

HRESULT ElementTable::Store(StorageAllocator& allocator)
{
    // A table is rewritten by a commit, which must succeed beside a full budget.
    const StorageAllocator::CommitScope reserve(allocator);
    // The new table goes to clusters of its own: until it is whole, the owner keeps
    // the table written last, which the last commit may name.
    Element fresh;
    HRESULT hr = S_OK;
    try {
        hr = WriteTo(allocator, fresh);
    } catch (...) {
        allocator.DiscardElement(fresh);
        throw;
    }
    if (FAILED(hr)) {
        allocator.DiscardElement(fresh);
        return hr;
    }
    // Has to come before the owner's start and end are overwritten, as they still describe the old
    // table here.
    allocator.GiveBackTable(mOwner);
    mOwner.start = fresh.start;
    mOwner.end = fresh.end;
    mOwner.tableWrittenAfter = allocator.Switches();
    mOwner.changed = true;
    StorageAllocator::MarkCommitted(mOwner);
    for (const auto& element : mElements) {
        StorageAllocator::MarkCommitted(*element);
        element->changed = false;
    }
    return S_OK;
}

HRESULT ElementTable::WriteTo(StorageAllocator& allocator, Element& chain) const
{
    ClusterPosition pos{};
    // Three elements give 3 and -3, whose sum of 0 is what Load checks.
    const int32_t head[2] = {static_cast<int32_t>(mElements.size()), -static_cast<int32_t>(mElements.size())};
    uint32_t done = 0;
    HRESULT hr = allocator.WriteElement(chain, pos, head, sizeof(head), &done);
    if (FAILED(hr))
        return hr;
    // A short write can come with a success code, so the count is compared as well.
    if (done != sizeof(head))
        return E_FAIL;
    for (const auto& element : mElements) {
        if (FAILED(hr = allocator.WriteElement(chain, pos, &element->Record(), sizeof(ElementRecord), &done)))
            return hr;
        if (done != sizeof(ElementRecord))
            return E_FAIL;
    }
    return S_OK;
}

HRESULT ElementTable::Load(StorageAllocator& allocator)
{
    ClusterPosition pos{};
    int32_t head[2] = {};
    uint32_t done = 0;
    HRESULT hr = allocator.ReadElement(mOwner, pos, head, sizeof(head), &done);
    if (FAILED(hr))
        return hr;
    if (done != sizeof(head))
        return E_FAIL;
    // Added in 64 bits, since two damaged 32-bit values could overflow. 3 and -3 pass, 3 and -2
    // leave 1 and are refused.
    if (head[0] < 0 || static_cast<int64_t>(head[0]) + head[1] != 0)
        return STG_E_DOCFILECORRUPT;
    // Checked before the reserve, so that a damaged count cannot ask for a huge block.
    if (static_cast<uint32_t>(head[0]) > kMaxElements)
        return STG_E_INSUFFICIENTMEMORY;
    std::vector<std::unique_ptr<Element>> elements;
    elements.reserve(static_cast<size_t>(head[0]));
    for (int32_t i = 0; i < head[0]; ++i) {
        auto element = std::make_unique<Element>();
        // Only the record part is read over; the fields kept in memory alone stay as constructed.
        ElementRecord& record = *element;
        if (FAILED(hr = allocator.ReadElement(mOwner, pos, &record, sizeof(record), &done)))
            return hr;
        if (done != sizeof(record))
            return E_FAIL;
        record.name[kMaxNameUnits] = 0; // stored names are not trusted to end
        if (record.end.offset < 0)
            return STG_E_DOCFILECORRUPT;
        element->committedEnd = element->end;
        element->committedOnce = true;
        elements.push_back(std::move(element));
    }
    mElements = std::move(elements);
    return S_OK;
}

// The elements of one storage, and their table stream: int32 count, int32
// -count, then the 160-byte records in table order.
#pragma once

#include "base/storage/Element.h"

#include <memory>
#include <vector>

class StorageAllocator;

class ElementTable
{
public:
    // owner: the storage's own element, whose chain holds the table.
    explicit ElementTable(Element& owner) noexcept : mOwner(owner) {}

    size_t Count() const noexcept { return mElements.size(); }
    Element& operator[](size_t i) { return *mElements.at(i); }
    Element& Owner() noexcept { return mOwner; }

    // False at the limit of elements per storage.
    bool Append(std::unique_ptr<Element> element);
    void RemoveAt(size_t i);
    // The first element whose name matches (and of that type, unless type is 0).
    Element* Find(const wchar_t* name, uint32_t type = 0) const;
    // The table's comparison: unit by unit with bit 5 cleared on both sides, up
    // to the end of the stored name.
    static bool NamesMatch(const wchar_t* stored, const wchar_t* asked) noexcept;

    // Writes the table into a new chain (from the commit's reserve when the budget
    // is full), which then replaces the owner's; every element written counts as
    // committed. A failure leaves the owner's chain and every element as they were.
    HRESULT Store(StorageAllocator& allocator);
    // Reads the table back from the owner's chain; a wrong check gives
    // STG_E_DOCFILECORRUPT, too many elements STG_E_INSUFFICIENTMEMORY.
    HRESULT Load(StorageAllocator& allocator);

private:
    // The table's bytes into the empty chain of chain.
    HRESULT WriteTo(StorageAllocator& allocator, Element& chain) const;

    Element& mOwner;
    std::vector<std::unique_ptr<Element>> mElements;
};

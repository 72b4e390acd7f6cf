// What the algorithms read from the typed event cursor of the function nested inside them.
// Tests read plain arrays of records through a class with the same members.
#pragma once

#include "engine/EventWrapper.h"

#include <cstdint>

namespace EEH3 {

template <class T> class EventReader
{
public:
    explicit EventReader(EventWrapperEx<T>& cursor) : mCursor(cursor) {}

    bool HasData() { return mCursor.HasData(); }
    // The current record; only while HasData() is true.
    T Current() const { return mCursor.GetEvent(); }
    void Advance() { mCursor.Advance(); }
    // The tick of the current record, or where the inner stream stands.
    int32_t Position() { return mCursor.GetPosition(); }
    bool AtEnd() const { return mCursor.IsAtEnd(); }
    // Lets the inner stream deliver up to the end of the record's input, beyond the step end.
    void RaiseRequestEnd() { mCursor.SetRequestEnd(mCursor.GetHardEnd()); }

private:
    EventWrapperEx<T>& mCursor;
};

} // namespace EEH3

// Type ids: the framework's type registry gives every GUID a 16-bit type index, and the
// family of ids (index << 16) | n hangs off it. Ids live only for the life of the process.
#pragma once

#include <windows.h>

// The type index of a GUID from the framework's type registry. A registry that answers
// with a failure code gives 0. Throws XKVT when the registry cannot be reached, and passes
// on what the bootstrap throws, so that nothing is cached and the next call tries again.
unsigned short FetchTypeIndex(const GUID& type);

// The type index of one GUID, asked for once and shared by every id of its family.
template <const GUID* Guid> struct TypeIndexClass
{
    static unsigned short GetIndex()
    {
        static const unsigned short index = FetchTypeIndex(*Guid);
        return index;
    }
};

template <const GUID* Guid, unsigned short N> struct TypeIdClass
{
    static unsigned long GetTypeId()
    {
        static const unsigned long id =
            (static_cast<unsigned long>(TypeIndexClass<Guid>::GetIndex()) << 16) | N;
        return id;
    }
};

// Message ids have the same form; only the kind of the event-table entry tells a message
// from a command with the same value.
template <const GUID* Guid, unsigned short N> struct MsgIdClass
{
    static unsigned long GetId()
    {
        static const unsigned long id =
            (static_cast<unsigned long>(TypeIndexClass<Guid>::GetIndex()) << 16) | N;
        return id;
    }
};

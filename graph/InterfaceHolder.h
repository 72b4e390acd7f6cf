// A heap cell that holds one interface reference, for owners that keep the cell rather than
// the interface (the graticule's axis control): DeleteInterfaceHolder releases the reference
// and frees the cell.
#pragma once

#include "platform/hostapi/ComRef.h"

#include <memory>

template <class I> struct InterfaceHolder
{
    ComRef<I> held;
};

template <class I> void DeleteInterfaceHolder(InterfaceHolder<I>* holder) noexcept
{
    delete holder;
}

struct InterfaceHolderDeleter
{
    template <class I> void operator()(InterfaceHolder<I>* holder) const noexcept
    {
        DeleteInterfaceHolder(holder);
    }
};

template <class I> using InterfaceHolderPtr = std::unique_ptr<InterfaceHolder<I>, InterfaceHolderDeleter>;

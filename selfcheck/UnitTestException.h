// The failure of a self-check: thrown by value by TestCheck, caught by reference where a
// sub-test is run, and reported to the host's runner with its text.
#pragma once

#include "base/String.h"

#include <exception>

class UnitTestException : public std::exception
{
public:
    explicit UnitTestException(const KVT::String& text) : mText(text) {}

    KVT::String mText;
};

// Exception that carries nothing but a failing result code of a host call.
#pragma once

#include <windows.h>

#include <exception>

class XHResult : public std::exception
{
public:
    explicit XHResult(HRESULT code) noexcept : mCode(code) {}

    HRESULT GetCode() const noexcept { return mCode; }
    const char* what() const noexcept override { return "XHResult"; }

private:
    HRESULT mCode;
};

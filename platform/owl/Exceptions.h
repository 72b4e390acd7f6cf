#pragma once
// Exceptions of the window library: a failed module load, a GDI object or
// device context that cannot be made, a window that cannot be created.
#include <stdexcept>
#include <string>

namespace OWL {

class TXOwl : public std::runtime_error
{
public:
    explicit TXOwl(const std::string& what) : std::runtime_error(what) {}
};

class TXInvalidModule : public TXOwl
{
public:
    explicit TXInvalidModule(const std::string& what) : TXOwl(what) {}
};

class TXGdi : public TXOwl
{
public:
    explicit TXGdi(const std::string& what) : TXOwl(what) {}
};

class TXWindow : public TXOwl
{
public:
    explicit TXWindow(const std::string& what) : TXOwl(what) {}
};

} // namespace OWL

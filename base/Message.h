#pragma once
// Base of the messages passed between the drawing objects; receivers tell them apart by their
// dynamic type.

namespace MessSys {

class Message
{
public:
    virtual ~Message() = default;
};

} // namespace MessSys

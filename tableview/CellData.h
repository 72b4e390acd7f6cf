// The value of a cell as an in-place editor takes it: a text, or a number with its text.
#pragma once

#include "base/String.h"

#include <cstdint>

namespace TVF_Grid {

class CellData
{
public:
    virtual ~CellData() = default;
    // Two operations that the editors never call; both values answer them by doing nothing.
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual KVT::String GetText() const = 0;
};

class CellStringData : public CellData
{
public:
    virtual void SetText(const KVT::String& text) = 0;
};

class CellUint32Data : public CellData
{
public:
    // Stores the value; its text becomes the value read as a signed 32-bit number.
    virtual void SetValue(uint32_t value) = 0;
    virtual uint32_t GetValue() const = 0;
};

class TVF_CellStringData final : public CellStringData
{
public:
    explicit TVF_CellStringData(const KVT::String& text = KVT::String()) : mText(text) {}
    void Reserved1() override {}
    void Reserved2() override {}
    KVT::String GetText() const override { return mText; }
    void SetText(const KVT::String& text) override { mText = text; }

private:
    KVT::String mText;
};

class TVF_CellUint32Data final : public CellUint32Data
{
public:
    explicit TVF_CellUint32Data(uint32_t value = 0) { SetValue(value); }
    void Reserved1() override {}
    void Reserved2() override {}
    KVT::String GetText() const override { return mText; }
    void SetValue(uint32_t value) override;
    uint32_t GetValue() const override { return mValue; }

private:
    uint32_t mValue = 0;
    KVT::String mText;
};

// What ParseInteger gives for a text with nothing to read.
inline constexpr int32_t kParseIntegerNothing = static_cast<int32_t>(0x80000001u);

// A decimal integer at the start of text, read in the classic locale: kParseIntegerNothing for a
// text with nothing to read, 0 for one that does not start with a number.
int32_t ParseInteger(const char* text);

} // namespace TVF_Grid

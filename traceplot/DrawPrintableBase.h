// How a data pane is told that it draws for a printer: the print context is held between
// BeginPrint and EndPrint (null on the screen).
#pragma once

#include <windows.h>

namespace DrevikDraw {

class IDrawPrintable
{
public:
    virtual HRESULT BeginPrint(void* context, LONG a, LONG b) = 0;
    virtual HRESULT EndPrint() = 0;
    // -1 with a context (S_OK), 0 without (S_FALSE); printing may be null.
    virtual HRESULT IsPrinting(short* printing) = 0;

protected:
    ~IDrawPrintable() = default;
};

class DrawPrintableBase : public IDrawPrintable
{
public:
    HRESULT BeginPrint(void* context, LONG a, LONG b) override;
    HRESULT EndPrint() override;
    HRESULT IsPrinting(short* printing) override;

    void* GetPrintContext() const { return mPrintContext; }

protected:
    ~DrawPrintableBase() = default;

private:
    void* mPrintContext = nullptr;
};

} // namespace DrevikDraw

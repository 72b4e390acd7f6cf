// GDI+ for the module. It runs while anything that draws or keeps GDI+ objects lives (the
// button gadgets, the bitmap-and-text buttons, the GDI+ bitmap wrappers): each holds a
// GdiplusUser, the first one starts GDI+ and the last one shuts it down, on the window thread
// where these objects live. Nothing shuts GDI+ down while the module unloads: GdiplusShutdown
// is not allowed inside DllMain and can hang there.
#pragma once

#include <windows.h>
#include <gdiplus.h>

class GdiplusStarter
{
public:
    GdiplusStarter();
    virtual ~GdiplusStarter();
    GdiplusStarter(const GdiplusStarter&) = delete;
    GdiplusStarter& operator=(const GdiplusStarter&) = delete;

    bool Started() const { return mStatus == Gdiplus::Ok; }

private:
    Gdiplus::GdiplusStartupInput mInput;
    ULONG_PTR mToken = 0;
    Gdiplus::Status mStatus = Gdiplus::GdiplusNotInitialized;
};

// One user of GDI+; copies are users of their own.
class GdiplusUser
{
public:
    GdiplusUser();
    GdiplusUser(const GdiplusUser&) : GdiplusUser() {}
    GdiplusUser& operator=(const GdiplusUser&) { return *this; }
    ~GdiplusUser();

    // Whether GDI+ started for the users.
    bool Running() const;
    static int Count();
};

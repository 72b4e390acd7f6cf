#include "controls/GdiplusStarter.h"

#include <memory>
#include <mutex>

namespace {

struct GdiplusUsers
{
    std::mutex lock;
    int count = 0;
    std::unique_ptr<GdiplusStarter> starter;
};

// Never destroyed: a static destructor runs while the module unloads, where GDI+ must not be
// shut down; by then the last user has gone and shut it down already.
GdiplusUsers& Users()
{
    static GdiplusUsers* const users = new GdiplusUsers;
    return *users;
}

} // namespace

GdiplusStarter::GdiplusStarter()
{
    mStatus = Gdiplus::GdiplusStartup(&mToken, &mInput, nullptr);
}

GdiplusStarter::~GdiplusStarter()
{
    if (Started())
        Gdiplus::GdiplusShutdown(mToken);
}

GdiplusUser::GdiplusUser()
{
    GdiplusUsers& users = Users();
    std::lock_guard guard(users.lock);
    if (users.count++ == 0) {
        try {
            users.starter = std::make_unique<GdiplusStarter>();
        } catch (...) {
            --users.count;
            throw;
        }
    }
}

GdiplusUser::~GdiplusUser()
{
    GdiplusUsers& users = Users();
    std::lock_guard guard(users.lock);
    if (--users.count == 0)
        users.starter.reset();
}

bool GdiplusUser::Running() const
{
    GdiplusUsers& users = Users();
    std::lock_guard guard(users.lock);
    return users.starter && users.starter->Started();
}

int GdiplusUser::Count()
{
    GdiplusUsers& users = Users();
    std::lock_guard guard(users.lock);
    return users.count;
}

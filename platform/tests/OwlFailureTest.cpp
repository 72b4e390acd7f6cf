// A handler that throws while the system calls it fails one way, at once: a window being
// made or a dialog running modally ends that run with the error; any other failure is logged
// and the message answered as if no handler had been there. Nothing waits for a later call.
#include "platform/owl/Dialog.h"
#include "platform/owl/Window.h"
#include "platform/tests/OwlTestResources.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr UINT kFail = WM_APP + 21;

std::vector<std::string> gFailureLines;

void CaptureFailure(const std::string& line)
{
    gFailureLines.push_back(line);
}

class OwlFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFailureLines.clear();
        mPreviousLog = OWL::SetFailureLog(&CaptureFailure);
    }
    void TearDown() override { OWL::SetFailureLog(mPreviousLog); }

private:
    OWL::TFailureLog mPreviousLog = nullptr;
};

// Throws from its set-up when asked to, and always from WM_SETTEXT and kFail.
class TFailingWindow : public OWL::TWindow
{
public:
    explicit TFailingWindow(OWL::TWindow* parent = nullptr, std::string failure = "window failed")
        : TWindow(parent, L"failing"), mFailure(std::move(failure))
    {
        if (!parent)
            Attr.Style = WS_OVERLAPPEDWINDOW;
        Attr.W = 100;
        Attr.H = 80;
    }

    bool failSetup = false;

    void SetupWindow() override
    {
        TWindow::SetupWindow();
        if (failSetup)
            throw std::runtime_error("set-up failed");
    }

protected:
    OWL::TResult EvFail(OWL::TParam1, OWL::TParam2) { throw std::runtime_error(mFailure); }

private:
    std::string mFailure;

    DECLARE_RESPONSE_TABLE(TFailingWindow);
};

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(TFailingWindow, OWL::TWindow)
    EV_MESSAGE(WM_SETTEXT, EvFail),
    EV_MESSAGE(kFail, EvFail),
END_RESPONSE_TABLE;
// clang-format on

enum class FailingPart { SetUp, Command, Child };

// Posts a Cancel behind the failure: a dialog that outlived its failure would count it.
class TFailingDialog : public OWL::TDialog
{
public:
    explicit TFailingDialog(FailingPart part) : TDialog(nullptr, IDD_OWL_TEST), mPart(part)
    {
        if (part == FailingPart::Child)
            mChild = new TFailingWindow(this, "child failed"); // the dialog deletes it
    }

    int cancels = 0;

    void SetupWindow() override
    {
        TDialog::SetupWindow();
        if (mPart == FailingPart::Command)
            PostMessage(kFail);
        if (mPart == FailingPart::Child)
            mChild->PostMessage(kFail);
        PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        if (mPart == FailingPart::SetUp)
            throw std::runtime_error("set-up failed");
    }

protected:
    void CmCancel() override
    {
        ++cancels;
        TDialog::CmCancel();
    }
    OWL::TResult EvFail(OWL::TParam1, OWL::TParam2) { throw std::runtime_error("command failed"); }

private:
    FailingPart mPart;
    TFailingWindow* mChild = nullptr;

    DECLARE_RESPONSE_TABLE(TFailingDialog);
};

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(TFailingDialog, OWL::TDialog)
    EV_MESSAGE(kFail, EvFail),
END_RESPONSE_TABLE;
// clang-format on

// The text of what f throws, or "" when it throws nothing.
template <class F> std::string FailureOf(F f)
{
    try {
        f();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST_F(OwlFailure, OutsideARunTheFailureIsLoggedAndTheMessageAnsweredAsUnhandled)
{
    TFailingWindow window;
    ASSERT_TRUE(window.Create());
    EXPECT_TRUE(::SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"renamed")));
    wchar_t text[32] = {};
    ::GetWindowTextW(window, text, 32);
    EXPECT_STREQ(text, L"renamed") << "the default processing set the text";
    ASSERT_EQ(gFailureLines.size(), 1u);
    EXPECT_NE(gFailureLines[0].find("0x000C"), std::string::npos) << gFailureLines[0];
    EXPECT_NE(gFailureLines[0].find("window failed"), std::string::npos) << gFailureLines[0];

    // Nothing was kept back for a later, unrelated call on the thread.
    TFailingWindow next;
    EXPECT_EQ(FailureOf([&] { next.Create(); }), "");
    EXPECT_TRUE(next.IsWindow());
    EXPECT_EQ(gFailureLines.size(), 1u);
}

TEST_F(OwlFailure, AFailingSetUpFailsCreateAndLeavesNoWindow)
{
    TFailingWindow window;
    window.failSetup = true;
    EXPECT_EQ(FailureOf([&] { window.Create(); }), "set-up failed");
    EXPECT_EQ(window.GetHandle(), nullptr);

    TFailingDialog dialog(FailingPart::SetUp);
    EXPECT_EQ(FailureOf([&] { dialog.Create(); }), "set-up failed");
    EXPECT_EQ(dialog.GetHandle(), nullptr) << "the modeless dialog is destroyed";
    EXPECT_TRUE(gFailureLines.empty());
}

TEST_F(OwlFailure, AFailureInAModalRunEndsItAtOnceWithTheError)
{
    const struct
    {
        const char* name;
        FailingPart part;
        const char* failure;
    } cases[] = {
        {"its own set-up", FailingPart::SetUp, "set-up failed"},
        {"a command it handles", FailingPart::Command, "command failed"},
        {"a window it holds", FailingPart::Child, "child failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFailingDialog dialog(c.part);
        EXPECT_EQ(FailureOf([&] { dialog.Execute(); }), c.failure);
        EXPECT_EQ(dialog.cancels, 0) << "the dialog ended at the failure, before the Cancel behind it";
        EXPECT_EQ(dialog.GetHandle(), nullptr);
    }
    EXPECT_TRUE(gFailureLines.empty());
}

} // namespace

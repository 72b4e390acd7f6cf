// Answers the message boxes that code running on the host's thread shows, so that nothing
// waits for a person: a thread CBT hook sees each box as it is activated, records its
// caption, text and style, and presses the button that a test chose.
#pragma once

#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <string>
#include <vector>

namespace Host {

class MessageBoxAnswerer
{
public:
    struct Box
    {
        std::wstring caption;
        std::wstring text;
        UINT style; // the icon and button-set bits (MB_ICONERROR | MB_OK and the like)
    };

    // Hooks the calling thread; one answerer per thread.
    MessageBoxAnswerer();
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    // The button pressed in the boxes to come (IDOK by default).
    void SetAnswer(int button) { mAnswer = button; }
    // While set, no dialog box can be made on this thread: MessageBox fails as it does when the
    // system cannot show it. Such boxes are not recorded.
    void SetRefuse(bool refuse) { mRefuse = refuse; }
    const std::vector<Box>& Boxes() const { return mBoxes; }
    void Clear() { mBoxes.clear(); }

private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) noexcept;
    // True when the window is a message box (answered then).
    bool Answer(HWND window);

    OWL::THookHandle mHook;
    HWND mLastAnswered = nullptr; // a box may be activated again before it ends
    int mAnswer = IDOK;
    bool mRefuse = false;
    std::vector<Box> mBoxes;
};

} // namespace Host

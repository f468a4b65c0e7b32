#pragma once

// The common frame of the tests that run controls on a real window of an X
// server of their own: the server (and, when asked, a window manager), the
// window system started afresh on its display and ended again afterwards,
// and xdotool clicks. Skips, saying why, where Xvfb, xdotool or the manager
// is missing.

#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "platform/window_system.h"
#include "tests/support/xvfb.h"
#include "tests/window/screen_test_support.h"
#include "window/message_loop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

class RealDisplayTest : public ::testing::Test {
protected:
    explicit RealDisplayTest(bool startManager = false)
        : withManager(startManager)
    {
    }

    // Subclasses call this first and return when it skipped
    // (IsSkipped()) or failed (HasFatalFailure()).
    void SetUp() override
    {
        if (!IsProgramInstalled("xdotool"))
            GTEST_SKIP() << "xdotool is not installed (Debian: apt-get install xdotool)";
        if (!server.Start())
            GTEST_SKIP() << "no X server for the real-window check: " << server.Reason();
        if (withManager && !manager.Start(server.Display()))
            GTEST_SKIP() << "no window manager: " << manager.Reason();
        ShutdownWindowSystem();
        driver.emplace("SDL_VIDEODRIVER", "x11");
        display.emplace("DISPLAY", server.Display().c_str());
        ASSERT_TRUE(RegisterWindowClasses()) << ReportError(ErrGet);
    }
    // Subclasses close their windows first, then call this.
    void TearDown() override
    {
        if (driver)
            ShutdownWindowSystem();
        display.reset();
        driver.reset();
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    // A click of the left button at the screen point.
    int ClickAt(int x, int y)
    {
        return RunProgram(
            { "xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1" },
            server.Display().c_str());
    }
    // Moves the window and waits until the X server has it there and it
    // has settled.
    void MoveAndSettle(CWindow& window, int x, int y)
    {
        ASSERT_TRUE(MovePlatformWindow(window.Handle(), x, y, window.GetWidth(), window.GetHeight()));
        PixelRect box;
        ASSERT_TRUE(PumpUntil([&] { return GetWindowBox(window.Handle(), box) && box.x == x && box.y == y; }))
            << "window at " << box.x << "," << box.y;
        PumpUntil([] { return false; }, 250); // let the mapped window settle
    }

    XvfbServer server;
    WindowManager manager;
    std::optional<ScopedEnvironment> driver;
    std::optional<ScopedEnvironment> display;

private:
    bool withManager;
};

// A dialog read from a description and opened on the real display.
template <class Dialog = CDialog> class RealDialogTest : public RealDisplayTest {
protected:
    explicit RealDialogTest(const char* text)
        : description(text)
    {
    }

    void SetUp() override
    {
        RealDisplayTest::SetUp();
        if (Stopped())
            return;
        dialog.emplace();
        CDescFile file;
        ASSERT_TRUE(file.OpenText(description, true));
        ASSERT_EQ(dialog->LoadDescription(file), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog->OpenModal(nullptr)) << ReportError(ErrGet);
    }
    void TearDown() override
    {
        if (dialog)
            dialog->Close();
        dialog.reset();
        RealDisplayTest::TearDown();
    }

    std::optional<Dialog> dialog;

private:
    const char* description;
};

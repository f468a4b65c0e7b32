// A table on a real window under a window manager (openbox on an X server
// of the test's own), driven with xdotool: a held arrow of its scroll bar
// and a held press on the track go on scrolling, and wheel notches scroll
// three rows each without touching the selection. Skips, saying why, where
// Xvfb, openbox or xdotool is missing.

#include "controls/table.h"

#include "foundation/report_error.h"
#include "platform/window_system.h"
#include "tests/controls/x11_test_support.h"
#include "window/message_loop.h"
#include "window/window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t RowCount = 80;

// A window with one table, which hands the table every event and shows what
// it redrew.
class CTableWindow : public CWindow {
public:
    CObject* HandleEvent(CEvent& event) override
    {
        table.HandleEvent(event);
        if (table.Refresh())
            FlushAll();
        return CWindow::HandleEvent(event);
    }
    CTable table;
};

class TableX11 : public RealDisplayTest {
protected:
    TableX11()
        : RealDisplayTest(true)
    {
    }
    void SetUp() override
    {
        RealDisplayTest::SetUp();
        if (Stopped())
            return;
        window.emplace();
        ASSERT_TRUE(window->OpenAt(100, 100, 320, 260, 8)) << ReportError(ErrGet);
        CTable& table = window->table;
        ASSERT_TRUE(table.Create(&*window, 10, 10, 300, 240, 16));
        CStringList rows;
        for (uint32_t i = 1; i <= RowCount; ++i)
            ASSERT_TRUE(rows.Append(("row " + std::to_string(i)).c_str()));
        ASSERT_TRUE(table.AddColumn("Name", 280, rows));
        table.SetSelectionMode(CTable::MultiRow);
        window->Draw();
        table.Draw();
        window->FlushAll();
        ASSERT_TRUE(PumpUntil(
            [&] { return GetWindowBox(window->Handle(), box) && IsWindowShown(window->Handle()); }));
        PumpUntil([] { return false; }, 300); // framed and settled
        GetWindowBox(window->Handle(), box);
    }
    void TearDown() override
    {
        if (window)
            window->Close();
        window.reset();
        if (driver) {
            ShutdownWindowSystem();
            SDL_Quit();
        }
        RealDisplayTest::TearDown();
    }

    // Runs xdotool with the arguments while this thread keeps pumping.
    void XdotoolWhilePumping(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        int status = -1;
        bool done = false;
        std::thread runner([&] {
            status = RunProgram(arguments, server.Display().c_str(), 20000);
            done = true;
        });
        PumpUntil([&] { return done; }, 25000);
        runner.join();
        PumpUntil([] { return false; }, 200);
        ASSERT_EQ(status, 0);
    }
    // Screen coordinates of a point of the window's client area.
    std::string ScreenX(int32_t x) const { return std::to_string(box.x + x); }
    std::string ScreenY(int32_t y) const { return std::to_string(box.y + y); }

    std::optional<CTableWindow> window;
    PixelRect box;
};

TEST_F(TableX11, HeldArrowScrollsOnAndHeldTrackPagesToThePointer)
{
    const CScrollBar& bar = window->table.GetScrollBar();
    ASSERT_TRUE(window->table.IsScrollBarShown());
    const int32_t arrowX = bar.GetX() + bar.GetWidth() / 2;
    const int32_t arrowY = bar.GetY() + bar.GetHeight() - bar.GetWidth() / 2;
    XdotoolWhilePumping({ "mousemove", "--sync", ScreenX(arrowX), ScreenY(arrowY), "mousedown", "1", "sleep",
        "1.5", "mouseup", "1" });
    // One step at once, the first repeat after 500 ms, then one every 50 ms.
    EXPECT_GT(bar.GetValue(), 10u);
    const uint32_t afterArrow = bar.GetValue();
    EXPECT_EQ(window->table.GetColumn(1)->GetFirstVisible(), afterArrow + 1);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(bar.GetValue(), afterArrow) << "the repeat ended with the release";

    // On the track just above the down arrow: pages until the thumb is there.
    const int32_t trackY = arrowY - bar.GetWidth() - 3;
    XdotoolWhilePumping({ "mousemove", "--sync", ScreenX(arrowX), ScreenY(trackY), "mousedown", "1", "sleep",
        "1.5", "mouseup", "1" });
    const CSlide::Box thumb = bar.GetSlide().ThumbBox();
    EXPECT_TRUE(bar.GetValue() == bar.GetTotal() || (trackY >= thumb.y && trackY < thumb.y + thumb.h))
        << "value " << bar.GetValue() << " of " << bar.GetTotal();
    EXPECT_GT(bar.GetValue(), afterArrow + 2 * bar.GetPartial());
    EXPECT_EQ(window->table.GetNthSelectedRow(1), 0u);
}

TEST_F(TableX11, WheelNotchesScrollThreeRowsAndKeepTheSelection)
{
    CTable& table = window->table;
    table.SelectRow(2);
    table.SetCurrentRow(2);
    // Two notches toward the user (button 5), then one back (button 4).
    XdotoolWhilePumping({ "mousemove", "--sync", ScreenX(100), ScreenY(120), "click", "5", "click", "5" });
    EXPECT_EQ(table.GetColumn(1)->GetFirstVisible(), 7u);
    XdotoolWhilePumping({ "click", "4" });
    EXPECT_EQ(table.GetColumn(1)->GetFirstVisible(), 4u);
    EXPECT_EQ(table.GetCurrentRow(), 2u);
    EXPECT_TRUE(table.IsRowSelected(2));
    EXPECT_EQ(table.GetNthSelectedRow(2), 0u);
}

} // namespace

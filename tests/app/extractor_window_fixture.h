#pragma once

#include "app/extractor_dialog.h"
#include "controls/file_dialog.h"
#include "controls/status_bar.h"
#include "controls/table.h"
#include "platform/file_chooser.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A file chooser that records what it is asked and answers with
// `chosenPath` (cancelled while that is empty). The fixture clears both.
inline std::vector<FileChooserRequest> asked;
inline std::string chosenPath;

inline ChooserResult StandInChooser(const FileChooserRequest& request, std::string& chosen)
{
    asked.push_back(request);
    chosen = chosenPath;
    return chosenPath.empty() ? ChooserResult::Cancelled : ChooserResult::Chosen;
}

// The extractor's window for a test: a folder of the test's own whose "out"
// is the current directory while it runs, the file chooser answered by
// `chooser`, and the readings of the window its suites share.
class ExtractorWindowTest : public ScreenTest {
protected:
    ExtractorWindowTest(const char* folderPrefix, FileChooserOverride chooser)
        : prefix(folderPrefix)
        , chooserOverride(chooser)
    {
    }
    void SetUp() override
    {
        ScreenTest::SetUp();
        asked.clear();
        chosenPath.clear();
        base = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base / "out");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(base / "out");
        SetFileChooserOverride(chooserOverride);
        CFileDialog::ForgetLastChoice();
        dialog = std::make_unique<ExtractorDialog>();
    }
    void TearDown() override
    {
        dialog.reset();
        SetFileChooserOverride(nullptr);
        CFileDialog::ForgetLastChoice();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(base);
        ScreenTest::TearDown();
    }

    CTable& Table()
    {
        CTable* table = dialog->FindTable();
        EXPECT_NE(table, nullptr);
        return *table;
    }
    std::string Status(uint32_t field = 0)
    {
        auto* bar = ObjectAs<CStatusBar>(dialog->FindByKey("StatusBar"));
        EXPECT_NE(bar, nullptr);
        return bar ? bar->GetFieldText(field) : "";
    }
    // The texts of a column, row by row.
    std::vector<std::string> Column(uint32_t column)
    {
        std::vector<std::string> texts;
        for (uint32_t row = 1; row <= Table().GetRowCount(); ++row)
            texts.push_back(Table().GetColumn(column)->GetRowText(row));
        return texts;
    }
    // Control held down over the key's press and release.
    void ControlKey(SDL_Scancode scancode, SDL_Keycode keycode)
    {
        PushSdlKey(IdOf(*dialog), true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
        PressKey(*dialog, scancode, keycode, KMOD_LCTRL);
        PushSdlKey(IdOf(*dialog), false, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
        Pump();
    }

    // A window y inside the table's row (the first row shown is row 1).
    int32_t RowY(uint32_t row)
    {
        CTable& table = Table();
        for (int32_t y = table.GetY(); y < table.GetY() + table.GetHeight(); ++y) {
            if (table.RowAt(y) == row && table.RowAt(y - 2) == row && table.RowAt(y + 2) == row)
                return y;
        }
        ADD_FAILURE() << "row " << row << " is not shown";
        return 0;
    }

    std::filesystem::path base;
    std::filesystem::path previous;
    std::unique_ptr<ExtractorDialog> dialog;

private:
    std::string prefix;
    FileChooserOverride chooserOverride;
};

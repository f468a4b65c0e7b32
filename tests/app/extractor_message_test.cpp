// The message in the extractor's window, on SDL's headless driver: the
// header fields above the table (local time), the body the message window
// shows for each kind of body, Control+S writing the whole message as an
// .eml GMime reads back, every kind of row with its glyph, greyed rows,
// and sorting by the Name and Size headers both ways.

#include "app/extractor_dialog.h"
#include "tests/app/extractor_window_fixture.h"

#include "controls/file_dialog.h"
#include "controls/status_bar.h"
#include "controls/table.h"
#include "controls/text_block.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/font.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/mail/mime_tree.h"
#include "tests/support/mail_writer.h"
#include "tests/support/tnef_writer.h"
#include "tests/support/whole_file.h"
#include "tests/support/xvfb.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds TNEF streams in memory, opens them in the extractor's window and checks what the window
// then shows, draws or saves. Letter, LetterWithProperties and Continuing make the streams; the
// fixture's Show writes one to a file, opens it and lets the window handle its events. Results are
// read from the dialog's texts, the table's columns, the files written, or the pixels of the
// offscreen surface. Order matters: a time zone is set before Show, `chosenPath` before the
// command that asks for a file, and Draw runs before pixels are read.
constexpr uint32_t KindColumn = ExtractorDialog::KindColumn;
constexpr uint32_t NameColumn = ExtractorDialog::NameColumn;
constexpr uint32_t SizeColumn = ExtractorDialog::SizeColumn;

// A writer that goes on after the stream (its own signature left out).
TnefWriter Continuing(const std::string& stream)
{
    TnefWriter writer;
    // An empty writer's bytes are its signature alone, so their length is what has to come off the
    // front of `stream`; otherwise the result would hold two signatures. A `stream` shorter than
    // that makes substr throw.
    const std::size_t signature = writer.Bytes().size();
    return writer.Raw(stream.substr(signature));
}

// A letter as Outlook sends it: sender, To and Cc recipients, subject, the
// time sent, a body and an attachment; its 8-bit texts in the code page.
std::string Letter(const std::string& subject, const std::string& bodyAttribute, uint32_t codePage = 1252)
{
    TnefPropertyBlock bob;
    bob.AddLong(0x0C15, 1)
        .AddUnicode(0x3001, u"Bob Jones")
        .AddString8(0x3002, "SMTP")
        .AddString8(0x3003, "bob@example.com");
    TnefPropertyBlock dora;
    // The first value sets the kind of recipient: 1 for Bob and Dora, who end up in To, and 2 for
    // Carol, who ends up in Cc. The names are UTF-16, so the letter's code page does not touch
    // them.
    dora.AddLong(0x0C15, 1)
        .AddUnicode(0x3001, u"Dora")
        .AddString8(0x3002, "SMTP")
        .AddString8(0x3003, "dora@example.com");
    TnefPropertyBlock carol;
    carol.AddLong(0x0C15, 2)
        .AddUnicode(0x3001, u"Carol")
        .AddString8(0x3002, "SMTP")
        .AddString8(0x3003, "carol@example.com");
    TnefWriter writer;
    writer.MessageHeader(codePage, "IPM.Note")
        .Recipients({ bob, dora, carol })
        .Sender("Ann Smith", "SMTP:ann@example.com")
        .MessageText(TnefWriter::Subject, subject)
        .Date(TnefWriter::DateSent, 2027, 1, 4, 9, 30, 0);
    // An empty text leaves the Body attribute out altogether instead of writing an empty one.
    if (!bodyAttribute.empty())
        writer.MessageText(TnefWriter::Body, bodyAttribute);
    return writer.File("notes.txt", "the notes\n").Bytes();
}

// The same letter with its body among the message's properties instead.
std::string LetterWithProperties(const TnefPropertyBlock& properties)
{
    // There is no Body attribute here, so a body shown for this letter can come from `properties`
    // alone. Recipients, date and attachment are left out too.
    return TnefWriter()
        .MessageHeader(1252, "IPM.Note")
        .Sender("Ann Smith", "SMTP:ann@example.com")
        .MessageText(TnefWriter::Subject, "Plans")
        .MessageProperties(properties)
        .Bytes();
}

// Adds to the window fixture the steps these tests share. RowTop and InkIn work in surface
// coordinates and count rows from 1; InkIn reads what was last drawn, so a test calls Draw first.
class ExtractorMessageTest : public ExtractorWindowTest {
protected:
    ExtractorMessageTest()
        : ExtractorWindowTest("tobrin-message-", StandInChooser)
    {
    }
    // A ScopedEnvironment local to a test body is destroyed before TearDown runs, so tzset here
    // reads TZ as it stands without the test. Skipping it could leave the C library on that test's
    // zone for the next one.
    void TearDown() override
    {
        ExtractorWindowTest::TearDown();
        // A test's time zone is gone with it.
        tzset();
    }
    // A failed ASSERT leaves just this function, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. A second call in one test overwrites the same winmail.dat and shows
    // it in the same dialog.
    void Show(const std::string& bytes)
    {
        const fs::path path = base / "winmail.dat";
        WriteWholeFile(path, bytes);
        ASSERT_TRUE(dialog->Show(path.c_str()));
        Pump();
    }
    void ClickHeader(uint32_t column)
    {
        const CTableColumn& header = *Table().GetColumn(column);
        ClickAt(*dialog, header.GetX() + header.GetWidth() / 3, header.GetY() + header.GetHeaderHeight() / 2);
    }
    // The first surface row of a table row (below the header).
    int32_t RowTop(uint32_t row)
    {
        // The row's place is found by asking the table about one surface line after another from
        // just under the header, so no row height has to be assumed here.
        const int32_t below = Table().GetY() + Table().GetColumn(1)->GetHeaderHeight() + 2;
        for (int32_t y = below; y < Table().GetY() + Table().GetHeight(); ++y) {
            if (Table().RowAt(y) == row)
                return y;
        }
        // No surface line of the table belongs to this row.
        return -1;
    }
    // The pixels of a cell that are not paper or grid, as offsets from the
    // cell's top left corner.
    std::set<std::pair<int32_t, int32_t>> InkIn(uint32_t column, uint32_t row)
    {
        const CTableColumn& cells = *Table().GetColumn(column);
        const PixelBuffer& pixels = dialog->Offscreen().GetPixels();
        // Paper is the bevel's highlight colour; a pixel of another colour counts as ink.
        const uint32_t paper = StandardColorValue(CurrentBevel->Highlight());
        std::set<std::pair<int32_t, int32_t>> ink;
        const int32_t top = RowTop(row);
        // Rows are as high as the font's lines and 2 pixels; the line under
        // each is left out.
        const int32_t height = LineHeightOf(Table().GetFont()) + 1;
        // With a line height of 14 a row is 16 pixels high: offsets 0 to 14 are scanned and the
        // line at 15 is not. The last pixel column is left out in the same way by the loop below.
        for (int32_t y = top; y < top + height; ++y) {
            for (int32_t x = cells.GetX(); x < cells.GetX() + cells.GetWidth() - 1; ++x) {
                // Offsets from the corner make cells of different rows comparable: the same glyph
                // gives an equal set wherever its row lies.
                if (pixels.Row(y)[x] != paper)
                    ink.insert({ x - cells.GetX(), y - top });
            }
        }
        return ink;
    }
};

// ---- Header fields and the body ------------------------------------------

TEST_F(ExtractorMessageTest, HeaderFieldsShowTheMessageInLocalTime)
{
    // The zone has to be in force before Show makes the summary. Berlin is one hour ahead of UTC
    // in January, so the 09:30 sent is shown as 10:30.
    const ScopedEnvironment zone("TZ", "Europe/Berlin");
    tzset();
    // A control character and a right-to-left override do not reach the screen.
    ASSERT_NO_FATAL_FAILURE(Show(Letter("Plans\x01 for \xE2\x80\xAEMay", "See the notes.", 65001)));
    // The control character becomes a space, hence two spaces after "Plans", and the override
    // becomes U+FFFD. Carol is missing because the summary has no Cc line.
    EXPECT_EQ(dialog->GetSummaryText(),
        "From: Ann Smith <ann@example.com>\n"
        "To: Bob Jones <bob@example.com>, Dora <dora@example.com>\n"
        "Date: Mon, 4 Jan 2027 10:30\n"
        "Subject: Plans  for \xEF\xBF\xBDMay");
    // The labels in bold, each field a line of the block above the table.
    auto* block = ObjectAs<CTextBlock>(dialog->FindByKey("Summary"));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->GetLineCount(), 4u);
    // The \x01 bytes enclose the bold label, so one let through from a subject could be taken for
    // such a mark. The literal is split because F is a hex digit: "\x01From" would be read as the
    // escape \x01F. The same goes for the D of "Date:".
    EXPECT_STREQ(block->GetLine(0),
        "\x01"
        "From:\x01 Ann Smith <ann@example.com>");
    EXPECT_STREQ(block->GetLine(2),
        "\x01"
        "Date:\x01 Mon, 4 Jan 2027 10:30");
    EXPECT_LT(block->GetY() + block->GetHeight(), Table().GetY());
}

// A stream in a saved message: the fields the stream lacks (Exchange often
// leaves the sender and subject to the message around it) come from the
// message; those it has stay its own.
TEST_F(ExtractorMessageTest, HeaderFieldsOfASavedMessageFillWhatTheStreamLacks)
{
    const ScopedEnvironment zone("TZ", "UTC");
    tzset();
    // This stream has an attachment but no sender, recipients, subject or date, so all four lines
    // below have to come from the message around it.
    const std::string bare = TnefWriter().MessageHeader().File("report.pdf", "%PDF").Bytes();
    ASSERT_NO_FATAL_FAILURE(Show(OutlookMessage("Quarterly figures", bare)));
    EXPECT_EQ(dialog->GetSummaryText(),
        "From: Ann Smith <ann@example.com>\n"
        "To: Bob Jones <bob@example.org>\n"
        "Date: Thu, 5 Mar 2026 09:15\n"
        "Subject: Quarterly figures");

    // Here both have the fields, and the stream's win: "Plans" and not "Re: Plans", and Bob at
    // example.com and not at example.org as above.
    ASSERT_NO_FATAL_FAILURE(Show(OutlookMessage("Re: Plans", Letter("Plans", "See the notes."))));
    EXPECT_EQ(dialog->GetSummaryText(),
        "From: Ann Smith <ann@example.com>\n"
        "To: Bob Jones <bob@example.com>, Dora <dora@example.com>\n"
        "Date: Mon, 4 Jan 2027 09:30\n"
        "Subject: Plans");
}

TEST_F(ExtractorMessageTest, ALongSubjectIsCutToTheWindowsWidth)
{
    const std::string subject(200, 's');
    ASSERT_NO_FATAL_FAILURE(Show(Letter(subject, "text")));
    auto* block = ObjectAs<CTextBlock>(dialog->FindByKey("Summary"));
    const std::string shown = block->GetLine(3);
    EXPECT_EQ(shown.substr(0, 10), "\x01Subject:\x01");
    // How much fits depends on the font, so the test asks for a shorter line and not for an exact
    // length. The last three bytes are the UTF-8 form of the ellipsis U+2026.
    EXPECT_LT(shown.size(), subject.size());
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
    // The cut is made for display alone; the summary text keeps all 200 characters.
    EXPECT_NE(dialog->GetSummaryText().find(subject), std::string::npos);
}

struct BodyCase {
    // Also the end of the test's name, so it must be unique among the cases and hold just letters,
    // digits or underscores.
    const char* name;
    std::string stream;
    std::string text;
};

std::vector<BodyCase> BodyCases()
{
    // The text expected from this shows each rule once: style, title and comment vanish, the
    // double space and &nbsp; each give one space, </p> and <br> each give a line break, and the
    // byte E9, read in code page 1252, comes out as the UTF-8 bytes C3 A9.
    TnefPropertyBlock html;
    html.AddBinary(0x1013,
            "<html><head><style>p{color:red}</style><title>x</title></head><body><p>Dear all,</p>"
            "<p>the  budget&nbsp;is <b>caf\xE9</b> &amp; more.<br>Regards</p><!-- hidden --></body></html>")
        .AddLong(0x3FDE, 1252);
    TnefPropertyBlock rtf;
    // Each \par gives "\r\n", also the last one, so the expected text ends in a line break. The
    // font table's "Arial;" must not show up in it.
    rtf.AddBinary(0x1009,
        CompressedRtf("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Dear all,\\par the budget is "
                      "caf\\'e9.\\par}"));
    TnefPropertyBlock none;
    // A code page without a body: the message does have properties, yet the window has to say that
    // there is no body.
    none.AddLong(0x3FDE, 1252);
    return {
        { "PlainText", Letter("Plans", "See the notes.\r\nAnn"), "See the notes.\r\nAnn" },
        { "Html", LetterWithProperties(html), "Dear all,\nthe budget is caf\xC3\xA9 & more.\nRegards" },
        { "Rtf", LetterWithProperties(rtf), "Dear all,\r\nthe budget is caf\xC3\xA9.\r\n" },
        { "None", LetterWithProperties(none), "The message has no body." },
    };
}

class ExtractorMessageBody : public ExtractorMessageTest, public ::testing::WithParamInterface<BodyCase> { };

TEST_P(ExtractorMessageBody, MessageWindowShowsItAsText)
{
    ASSERT_NO_FATAL_FAILURE(Show(GetParam().stream));
    EXPECT_EQ(dialog->MessageWindowText(), GetParam().text);
}

// Names each test by its case, as in Bodies/ExtractorMessageBody.MessageWindowShowsItAsText/Html.
INSTANTIATE_TEST_SUITE_P(Bodies, ExtractorMessageBody, ::testing::ValuesIn(BodyCases()),
    [](const ::testing::TestParamInfo<BodyCase>& each) { return std::string(each.param.name); });

// ---- Save Message As -------------------------------------------------------

TEST_F(ExtractorMessageTest, ControlSWritesTheWholeMessageAsEml)
{
    const std::string forwarded = TnefWriter()
                                      .MessageHeader(1252, "IPM.Note")
                                      .Sender("Eve", "SMTP:eve@example.com")
                                      .MessageText(TnefWriter::Subject, "Earlier")
                                      .MessageText(TnefWriter::Body, "Before.")
                                      .Bytes();
    const std::string stream
        = Continuing(Letter("Plans for May", "See the notes.")).Item("Earlier", forwarded).Bytes();
    ASSERT_NO_FATAL_FAILURE(Show(stream));
    chosenPath = (base / "saved.eml").string();
    ControlKey(SDL_SCANCODE_S, SDLK_s);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Save Message As");
    // The name proposed is the subject with ".eml" added.
    EXPECT_EQ(asked[0].proposedName, "Plans for May.eml");
    EXPECT_EQ(Status(), "Saved the message as `" + chosenPath + "'.");

    ParsedMessage parsed;
    ASSERT_TRUE(ParseMessage(ReadWholeFile(chosenPath), parsed));
    ASSERT_EQ(parsed.from.size(), 1u);
    EXPECT_EQ(parsed.from[0].address, "ann@example.com");
    ASSERT_EQ(parsed.to.size(), 2u);
    EXPECT_EQ(parsed.to[1].address, "dora@example.com");
    ASSERT_EQ(parsed.cc.size(), 1u);
    EXPECT_EQ(parsed.cc[0].address, "carol@example.com");
    EXPECT_EQ(parsed.subject, "Plans for May");
    EXPECT_EQ(parsed.date, std::optional<int64_t>(1799055000)); // 2027-01-04 09:30 UTC
    const std::vector<const MimeNode*> leaves = Leaves(parsed.body);
    // The embedded message counts as one leaf: its own text is reached through `message` and does
    // not make a fourth.
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(leaves[0]->type, "text/plain");
    EXPECT_EQ(Unix(leaves[0]->content), "See the notes.");
    EXPECT_EQ(leaves[1]->fileName, "notes.txt");
    EXPECT_EQ(leaves[1]->content, "the notes\n");
    EXPECT_EQ(leaves[2]->type, "message/rfc822");
    ASSERT_EQ(leaves[2]->message.size(), 1u);
    EXPECT_EQ(leaves[2]->message[0].subject, "Earlier");

    // Cancelled, nothing is written and the status goes back.
    chosenPath.clear();
    // The file of the first save has to go, or the check below could not tell whether the
    // cancelled save wrote one.
    fs::remove(base / "saved.eml");
    ControlKey(SDL_SCANCODE_S, SDLK_s);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(fs::exists(base / "saved.eml"));
}

TEST_F(ExtractorMessageTest, AMessageWithoutSubjectIsOfferedAsMessageEml)
{
    ASSERT_NO_FATAL_FAILURE(Show(TnefWriter().MessageHeader().File("a.txt", "a").Bytes()));
    chosenPath = (base / "m.eml").string();
    ASSERT_TRUE(dialog->SaveMessageAs());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].proposedName, "message.eml");
    ParsedMessage parsed;
    ASSERT_TRUE(ParseMessage(ReadWholeFile(chosenPath), parsed));
    // The stream has no body, and none is made up for it: the attachment is the one part.
    ASSERT_EQ(Leaves(parsed.body).size(), 1u);
    EXPECT_EQ(Leaves(parsed.body)[0]->fileName, "a.txt");
}

// ---- Rows ------------------------------------------------------------------

TEST_F(ExtractorMessageTest, EveryKindOfRowHasItsGlyph)
{
    const std::string forwarded = TnefWriter()
                                      .MessageHeader(1252, "IPM.Note")
                                      .MessageText(TnefWriter::Subject, "Plans")
                                      .MessageText(TnefWriter::Body, "See.")
                                      .Bytes();
    const std::string meeting = MeetingRequestStream({});
    // Without its last four bytes the meeting no longer reads as one, so its row keeps the plain
    // title "Cut" and the kind "file", while the whole one becomes Review.ics.
    const std::string cut = meeting.substr(0, meeting.size() - 4);
    // A meeting request of its own: its invite.ics follows the attachments.
    const std::string stream = Continuing(MeetingRequestStream({ { "top.txt", "t" } }))
                                   .Item("Plans", forwarded)
                                   .Item("Review", meeting)
                                   .Item("Ann", ContactMessageStream())
                                   .Item("Cut", cut)
                                   .Bytes();
    ASSERT_NO_FATAL_FAILURE(Show(stream));
    const std::vector<std::string> names
        = { "top.txt", "Plans.eml", "Review.ics", "Ann.vcf", "Cut", "invite.ics" };
    const std::vector<std::string> kinds = { "file", "mail", "calendar", "contact", "file", "calendar" };
    EXPECT_EQ(Column(NameColumn), names);
    EXPECT_EQ(Column(KindColumn), kinds);

    // Each kind draws a glyph of its own, the same on every row of the kind.
    ASSERT_TRUE(dialog->Draw());
    std::map<std::string, std::set<std::pair<int32_t, int32_t>>> glyphs;
    for (uint32_t row = 1; row <= kinds.size(); ++row) {
        const auto ink = InkIn(KindColumn, row);
        // Guards against empty cells, which would compare equal to each other below.
        EXPECT_GT(ink.size(), 10u) << names[row - 1];
        // emplace keeps the ink of the first row of a kind and reports `added` as false for a
        // later one. So row 5 is compared with row 1 (file) and row 6 with row 3 (calendar).
        const auto [seen, added] = glyphs.emplace(kinds[row - 1], ink);
        if (!added) {
            EXPECT_EQ(seen->second, ink) << names[row - 1];
        }
    }
    std::set<std::set<std::pair<int32_t, int32_t>>> distinct;
    for (const auto& [kind, ink] : glyphs)
        distinct.insert(ink);
    // Two kinds drawn alike would fall together in the set and leave fewer than the four: file,
    // mail, calendar and contact.
    EXPECT_EQ(distinct.size(), 4u);
}

TEST_F(ExtractorMessageTest, AGreyedRowIsDrawnGrey)
{
    TnefWriter writer;
    writer.MessageHeader().File("whole.txt", "one");
    std::string bytes
        = TnefWriter(writer).BeginAttachment().Title("cut.txt").Data(std::string(100, 'x')).Bytes();
    // The last attachment holds 100 bytes of data, so taking 40 off the end damages cut.txt and
    // leaves whole.txt, written before it, complete. Row 2 is therefore the grey one.
    bytes.resize(bytes.size() - 40);
    ASSERT_NO_FATAL_FAILURE(Show(bytes));
    ASSERT_EQ(Table().GetRowCount(), 2u);
    ASSERT_TRUE(dialog->Draw());
    const uint32_t dark = StandardColorValue(CurrentBevel->Dark());
    const uint32_t grey = StandardColorValue(CurrentBevel->Shadow());
    for (uint32_t column : { KindColumn, NameColumn, SizeColumn }) {
        // Counts the ink pixels of one colour in a cell, turning InkIn's offsets back into surface
        // coordinates.
        const auto count = [&](uint32_t row, uint32_t colour) {
            const PixelBuffer& pixels = dialog->Offscreen().GetPixels();
            int found = 0;
            for (const auto& [dx, dy] : InkIn(column, row))
                found += pixels.Row(RowTop(row) + dy)[Table().GetColumn(column)->GetX() + dx] == colour;
            return found;
        };
        EXPECT_GT(count(1, dark), 0) << column;
        // Both colours are checked on both rows, since a row drawn partly in the other colour
        // would pass a check for its own colour alone.
        EXPECT_EQ(count(1, grey), 0) << column;
        EXPECT_GT(count(2, grey), 0) << column;
        EXPECT_EQ(count(2, dark), 0) << column;
    }
}

TEST_F(ExtractorMessageTest, HeadersSortByNameAndSizeBothWays)
{
    ASSERT_NO_FATAL_FAILURE(Show(TnefWriter()
                                     .MessageHeader()
                                     .File("b.txt", std::string(3000, 'b'))
                                     .File("A.txt", std::string(10, 'a'))
                                     .File("c.txt", "c")
                                     .Bytes()));
    EXPECT_EQ(Column(NameColumn), (std::vector<std::string> { "b.txt", "A.txt", "c.txt" }));
    // 3000 bytes are 3000 / 1024 = 2.93 KB, shown with one decimal.
    EXPECT_EQ(Column(SizeColumn), (std::vector<std::string> { "2.9 KB", "10 B", "1 B" }));
    // The selection goes with its file.
    Table().SelectRow(3); // c.txt

    struct Step {
        uint32_t header;
        std::vector<std::string> names;
        int8_t nameMark, sizeMark;
    };
    using Mark = CTableColumn::SortMark;
    // The steps build on each other. A first click on a header sorts upwards and a second one
    // turns the order round; a click on the other header starts upwards again and clears the first
    // one's mark.
    const Step steps[] = {
        { NameColumn, { "A.txt", "b.txt", "c.txt" }, Mark::SortedUp, Mark::NotSorted },
        { NameColumn, { "c.txt", "b.txt", "A.txt" }, Mark::SortedDown, Mark::NotSorted },
        { SizeColumn, { "c.txt", "A.txt", "b.txt" }, Mark::NotSorted, Mark::SortedUp },
        { SizeColumn, { "b.txt", "A.txt", "c.txt" }, Mark::NotSorted, Mark::SortedDown },
        // The glyph column's header sorts nothing.
        { KindColumn, { "b.txt", "A.txt", "c.txt" }, Mark::NotSorted, Mark::SortedDown },
    };
    for (const Step& step : steps) {
        ClickHeader(step.header);
        EXPECT_EQ(Column(NameColumn), step.names) << step.header;
        EXPECT_EQ(Table().GetColumn(NameColumn)->GetSortMark(), step.nameMark);
        EXPECT_EQ(Table().GetColumn(SizeColumn)->GetSortMark(), step.sizeMark);
        // The selection has to follow c.txt through rows 3, 1, 1, 3 and 3, and no other row may be
        // selected on the way.
        for (uint32_t row = 1; row <= 3; ++row)
            EXPECT_EQ(Table().IsRowSelected(row), step.names[row - 1] == "c.txt") << row;
    }
    // The arrow of falling order is widest at its top.
    ASSERT_TRUE(dialog->Draw());
    const CTableColumn& size = *Table().GetColumn(SizeColumn);
    const PixelBuffer& pixels = dialog->Offscreen().GetPixels();
    const uint32_t dark = StandardColorValue(CurrentBevel->Dark());
    // The Size column is still sorted downwards, as the glyph header's click changed nothing. The
    // arrow's middle lies 10 pixels in from the column's right edge.
    const int32_t centre = size.GetX() + size.GetWidth() - 10;
    // The arrow is 4 pixels high and centred: in a header of 20 it starts at (20 - 4) / 2 = 8 and
    // has its tip at 11. At the top it reaches 3 pixels left of the middle, at the tip it no
    // longer does.
    const int32_t top = size.GetY() + (size.GetHeaderHeight() - 4) / 2;
    EXPECT_EQ(pixels.Row(top)[centre - 3], dark);
    EXPECT_EQ(pixels.Row(top + 3)[centre], dark);
    EXPECT_NE(pixels.Row(top + 3)[centre - 3], dark);

    // Saving takes the file a row shows, whatever the order.
    Table().ClearSelection();
    Table().SelectRow(1); // b.txt
    // c.txt was still selected after the steps, so the selection had to be cleared for b.txt to be
    // the one file extracted; the last check would find c.txt if it were not.
    ClickAt(*dialog, dialog->FindByKey("Extract")->GetX() + 20, dialog->FindByKey("Extract")->GetY() + 10);
    EXPECT_EQ(ReadWholeFile(base / "out" / "b.txt"), std::string(3000, 'b'));
    EXPECT_FALSE(fs::exists(base / "out" / "c.txt"));
}

} // namespace

/*
 * Builds small TNEF streams in memory, reads them back and checks the name the first attachment
 * ends up with. The tests pass the writer's bytes to FirstName, which also expects the read to
 * succeed, so a failed read shows up apart from a wrong name. A name can come from the 8-bit title
 * or from the long name in property 0x3707; the cases settle which one wins, how it becomes UTF-8
 * and where it is cut. The long name is found only with enough bytes around it, so Usual goes in
 * front of it and Tail behind it.
 */
#include "tests/support/tnef_writer.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string FirstName(const std::string& bytes)
{
    // The stream reads straight from bytes, which must outlive it; mode rb writes nothing through
    // the cast pointer.
    std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    TnefAttachmentList list;
    TnefReader reader;
    int result = reader.Read(file, list);
    std::fclose(file);
    EXPECT_EQ(result, TnefOk);
    // The list ends with this function, so the name leaves as a string of its own. The marker
    // keeps a stream without attachments apart from an attachment whose name is empty.
    return list.First() ? list.First()->Name() : "<none>";
}

// An attachment with title, data and a property block, in that order.
std::string WithProperties(
    const std::string& title, const TnefPropertyBlock& block, std::string data = "data")
{
    return TnefWriter().MessageHeader().File(title, data, &block).Bytes();
}

// Properties an attachment block usually carries before the long name.
TnefPropertyBlock Usual()
{
    // These entries also lift the block above 80 bytes. A short name with Tail alone stays within
    // that size and would not be searched.
    TnefPropertyBlock block;
    block.AddLong(0x0E21, 7).AddBinary(0x3702, std::string(24, '\x05'));
    return block;
}

// Keeps the long name clear of the block's last 16 bytes.
TnefPropertyBlock& Tail(TnefPropertyBlock& block)
{
    return block.AddLong(0x0FFE, 7).AddLong(0x0FF4, 2).AddLong(0x0FF5, 3);
}

} // namespace

TEST(TnefNames, LongNameFromThePropertyBlock)
{
    std::string hundred(96, 'n');
    hundred += ".txt";
    // The limit is 255 bytes: 300 letters become 255, and with an extension the stem gives way
    // instead, 251 + 4 = 255.
    const struct {
        const char* what;
        std::string longName;
        std::string expected;
    } cases[] = {
        { "replaces the title", "allproductsmar2000.dat", "allproductsmar2000.dat" },
        { "kept whole at 100 characters", hundred, hundred },
        { "cut to 255 bytes", std::string(300, 'a'), std::string(255, 'a') },
        { "cut keeping its extension", std::string(300, 'a') + ".pdf", std::string(251, 'a') + ".pdf" },
        { "empty keeps the title", "", "ALLPRO~1.DAT" },
    };
    for (const auto& c : cases) {
        TnefPropertyBlock block = Usual();
        block.AddString8(0x3707, c.longName);
        EXPECT_EQ(FirstName(WithProperties("ALLPRO~1.DAT", Tail(block))), c.expected) << c.what;
    }
}

TEST(TnefNames, LongNameLookupBounds)
{
    // Ending within the block's last 16 bytes: never examined.
    TnefPropertyBlock late = Usual();
    late.AddString8(0x3707, "long-name.txt").AddLong(0x0FFE, 1);
    EXPECT_EQ(FirstName(WithProperties("SHORT.TXT", late)), "SHORT.TXT");

    // A block of 80 bytes or less is not searched.
    TnefPropertyBlock small;
    small.AddString8(0x3707, "long-name.txt");
    Tail(small);
    // Keeps the premise true: if the block grew past 80 bytes, the next check would no longer be
    // about its size.
    ASSERT_LE(small.Bytes().size(), 80u);
    EXPECT_EQ(FirstName(WithProperties("SHORT.TXT", small)), "SHORT.TXT");

    // A small attachment whose properties come before its data still gets it.
    TnefPropertyBlock block = Usual();
    block.AddString8(0x3707, "properties-first.txt");
    std::string bytes = TnefWriter()
                            .BeginAttachment()
                            .Title("PROPER~1.TXT")
                            .Properties(Tail(block))
                            .Data("50 bytes")
                            .Bytes();
    EXPECT_EQ(FirstName(bytes), "properties-first.txt");

    // The title wins when it comes after the properties.
    bytes = TnefWriter().BeginAttachment().Properties(block).Title("LATER.TXT").Bytes();
    // Tail changed block in place above, so the long name is still one that can be found; only the
    // order of the two attributes differs here.
    EXPECT_EQ(FirstName(bytes), "LATER.TXT");
}

TEST(TnefNames, UnicodeLongNames)
{
    // U+D800 is added as a char16_t because a literal cannot name a lone surrogate; it comes out
    // as U+FFFD, bytes EF BF BD. The expected text is split before the b, which would otherwise be
    // read as part of the hex escape.
    const struct {
        const char* what;
        std::u16string name;
        std::string expected;
    } cases[] = {
        { "ASCII", u"report.docx", "report.docx" },
        { "accents", u"r\u00e9sum\u00e9.pdf", "r\xc3\xa9sum\xc3\xa9.pdf" },
        { "outside the BMP", u"\U0001F600.png", "\xf0\x9f\x98\x80.png" },
        { "unpaired surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b",
            "a\xef\xbf\xbd"
            "b" },
        { "empty keeps the title", u"", "TITLE.TXT" },
    };
    for (const auto& c : cases) {
        TnefPropertyBlock block = Usual();
        block.AddUnicode(0x3707, c.name);
        EXPECT_EQ(FirstName(WithProperties("TITLE.TXT", Tail(block))), c.expected) << c.what;
    }
}

TEST(TnefNames, EightBitNamesFollowTheStreamCodePage)
{
    // Under code page 65001 valid sequences are kept and a byte that fits none is read as 1252. In
    // C3 A9 74 E9 the first two bytes stay, and the lone E9 becomes C3 A9. A sequence cut short
    // falls back byte by byte: E2 82 gives C3 A2 and E2 80 9A.
    const struct {
        const char* what;
        uint32_t codePage; // 0: the stream names none
        std::string title;
        std::string expected;
    } cases[] = {
        { "no code page reads as 1252", 0, "caf\xe9 \x80.txt", "caf\xc3\xa9 \xe2\x82\xac.txt" },
        { "1252", 1252, "\x93q\x94.txt", "\xe2\x80\x9cq\xe2\x80\x9d.txt" },
        { "1251", 1251, "\xf4\xe0\xe9\xeb.txt", "\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.txt" },
        { "932", 932, "\x83\x65\x83\x58\x83\x67.txt", "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.txt" },
        { "932 with a byte that does not convert", 932,
            "a\x80"
            "b",
            "a\xe2\x82\xac"
            "b" },
        { "unknown code page reads as 1252", 99999, "\xe9", "\xc3\xa9" },
        { "UTF-8 code page", 65001, "\xc3\xa9t\xe9", "\xc3\xa9t\xc3\xa9" },
        { "UTF-8 code page, lone continuation and overlong", 65001, "\x80\xc0\xaf.txt",
            "\xe2\x82\xac\xc3\x80\xc2\xaf.txt" },
        { "UTF-8 code page, encoded surrogate", 65001, "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac" },
        { "UTF-8 code page, sequence cut at the end", 65001, "a\xe2\x82", "a\xc3\xa2\xe2\x80\x9a" },
    };
    for (const auto& c : cases) {
        TnefWriter writer;
        // For 0 the header is left out altogether, so the reader has to choose the code page
        // itself.
        if (c.codePage)
            writer.MessageHeader(c.codePage);
        writer.File(c.title, "x");
        EXPECT_EQ(FirstName(writer.Bytes()), c.expected) << c.what;
    }
}

TEST(TnefNames, CutNeverSplitsACharacter)
{
    // 127 two-byte characters and one more: 256 bytes, cut to 254.
    std::u16string name(128, u'\u00e9');
    TnefPropertyBlock block = Usual();
    block.AddUnicode(0x3707, name);
    std::string got = FirstName(WithProperties("T.TXT", Tail(block)));
    EXPECT_EQ(got.size(), 254u);
    // Bytes 252 and 253 are the 127th character, whole. A plain cut at 255 would have left the
    // lead byte C3 of the 128th at the end.
    EXPECT_EQ(got.substr(252), "\xc3\xa9");
}

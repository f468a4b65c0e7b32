#include "describe/desc_keys.h"
#include "foundation/report_error.h"
#include "tests/describe/desc_test_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// One field of every type a description key can name, and a table over them.
struct Fields {
    uint8_t Byte = 0;
    uint16_t UShort = 0;
    int16_t Short = 0;
    uint32_t ULong = 0;
    int32_t Long = 0;
    CString Text;
    CStringList List;
    CUShortArray Array;
    CString Hidden; // read only
};

constexpr CDescKey<Fields> FieldKeys[] = {
    DescField<&Fields::Byte>("Byte"),
    DescField<&Fields::UShort>("UShort"),
    DescField<&Fields::Short>("Short"),
    DescField<&Fields::ULong>("ULong"),
    DescField<&Fields::Long>("Long"),
    DescField<&Fields::Text>("Text"),
    DescField<&Fields::List>("List"),
    DescField<&Fields::Array>("Array"),
    DescReadOnlyField<&Fields::Hidden>("Hidden"),
};

// A base that owns one key of its own: "Base".
struct BaseLog {
    std::string calls;
    int Describe(int mode, CDescFile& file)
    {
        calls += mode == DescRead ? "read;" : "write;";
        if (mode == DescWrite)
            return file.WriteKeyword("Base");
        return file.KeywordIs("Base") ? DescNextLine : DescNotMine;
    }
};

class DescKeys : public testing::Test {
protected:
    void TearDown() override { std::remove(path.c_str()); }

    // The table's lines for `fields`, without the NumLines header.
    std::string Written(Fields& fields)
    {
        CDescFile file;
        EXPECT_TRUE(file.OpenFile(path.c_str(), false));
        EXPECT_EQ(WriteDescKeys(FieldKeys, fields, file), DescDone);
        EXPECT_TRUE(file.Close());
        const std::string bytes = ReadBytes(path);
        return bytes.substr(bytes.find('\n') + 1);
    }

    // Reads every line of the text through the table; false when a line
    // was not one of its keys.
    static bool Read(Fields& fields, const char* text)
    {
        CDescFile file;
        file.OpenText(text, true);
        int code = DescNextLine;
        for (;;) {
            if (code == DescNextLine && !file.NextLine())
                return true;
            code = ReadDescKey(FieldKeys, fields, file);
            if (code == DescNotMine || code == DescFailed)
                return false;
            if (code == DescEnd)
                return true;
        }
    }

    std::string path = DescTempPath(testing::UnitTest::GetInstance()->current_test_info()->name());
};

} // namespace

TEST_F(DescKeys, EveryFieldReadsBackAsItWasWritten)
{
    Fields fields;
    fields.Byte = 255;
    fields.UShort = 65535;
    fields.Short = INT16_MIN;
    fields.ULong = UINT32_MAX;
    fields.Long = INT32_MIN;
    fields.Text.Set(" two  words ");
    fields.List.Append("first");
    fields.List.Append("");
    fields.Array.AppendValue(7);
    fields.Array.AppendValue(65535);
    fields.Hidden.Set("not written");
    const std::string text = Written(fields);
    EXPECT_EQ(text.find("Hidden"), std::string::npos);

    Fields again;
    ASSERT_TRUE(Read(again, text.c_str()));
    EXPECT_EQ(again.Byte, 255);
    EXPECT_EQ(again.UShort, 65535);
    EXPECT_EQ(again.Short, INT16_MIN);
    EXPECT_EQ(again.ULong, UINT32_MAX);
    EXPECT_EQ(again.Long, INT32_MIN);
    EXPECT_STREQ(again.Text.GetText(), " two  words ");
    ASSERT_EQ(again.List.GetCount(), 2u);
    EXPECT_STREQ(again.List.GetAt(1), "");
    ASSERT_EQ(again.Array.GetCount(), 2u);
    EXPECT_EQ(again.Array.Get(1), 65535);
    EXPECT_EQ(Written(again), text);
}

// A signed field written from its unsigned spelling comes back in the
// field's own sign, so writing, reading and writing again agree.
TEST_F(DescKeys, SignedFieldsWriteInTheirOwnSign)
{
    Fields fields;
    ASSERT_TRUE(Read(fields, "Short 65535\nLong 4294967294\nByte 257\nHidden kept\n"));
    EXPECT_EQ(fields.Short, -1);
    EXPECT_EQ(fields.Long, -2);
    EXPECT_EQ(fields.Byte, 1);
    EXPECT_STREQ(fields.Hidden.GetText(), "kept");
    const std::string text = Written(fields);
    EXPECT_NE(text.find("Short -1\n"), std::string::npos);
    EXPECT_NE(text.find("Long -2\n"), std::string::npos);
    EXPECT_NE(text.find("Byte 1\n"), std::string::npos);
}

TEST_F(DescKeys, ReadingTriesTheOwnKeysFirstAndWritingWritesTheBaseFirst)
{
    Fields fields;
    BaseLog base;
    auto describe = [&](int mode, CDescFile& file) {
        return DescribeKeys(
            FieldKeys, fields, mode, file, [&](int baseMode) { return base.Describe(baseMode, file); });
    };

    CDescFile reader;
    reader.OpenText("UShort 9\nBase\nOther 1\n", true);
    ASSERT_TRUE(reader.NextLine());
    EXPECT_EQ(describe(DescRead, reader), DescNextLine);
    EXPECT_EQ(base.calls, ""); // the table took the line
    ASSERT_TRUE(reader.NextLine());
    EXPECT_EQ(describe(DescRead, reader), DescNextLine);
    ASSERT_TRUE(reader.NextLine());
    EXPECT_EQ(describe(DescRead, reader), DescNotMine); // the base's answer
    EXPECT_EQ(base.calls, "read;read;");
    EXPECT_EQ(describe(DescReadValue, reader), DescDone); // the value modes are the class's

    CDescFile writer;
    ASSERT_TRUE(writer.OpenFile(path.c_str(), false));
    EXPECT_EQ(describe(DescWrite, writer), DescDone);
    ASSERT_TRUE(writer.Close());
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(bytes.find('\n') + 1, 18), "Base\nByte 0\nUShort");
}

// Memory text cannot be written, so every line fails; the message names the
// last line tried.
TEST_F(DescKeys, WritingStopsAtTheFirstFailedLine)
{
    Fields fields;
    BaseLog base;
    CDescFile memory;
    memory.OpenText("", false);
    EXPECT_EQ(WriteDescKeys(FieldKeys, fields, memory), DescFailed);
    EXPECT_STREQ(ReportError(ErrGet), "Write error on line 1; command `Byte'.");

    // A failing base writes no key of the table.
    EXPECT_EQ(DescribeKeys(FieldKeys, fields, DescWrite, memory,
                  [&](int mode) { return base.Describe(mode, memory); }),
        DescFailed);
    EXPECT_STREQ(ReportError(ErrGet), "Write error on line 1; command `Base'.");
}

/*
 * Rebuilds the sample stream in memory, compares it byte for byte with the committed file, then
 * parses the rebuilt bytes and checks the attachments' names, order and PNG content.
 */
#include "tests/support/sample_stream.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

TEST(SampleStream, CommittedFileIsWhatTheWriterMakes)
{
    std::ifstream in(std::string(TOBRIN_SOURCE_DIR) + "/packaging/sample/sample.tnef", std::ios::binary);
    std::stringstream committed;
    committed << in.rdbuf();
    std::string bytes = SampleStream();
    EXPECT_EQ(committed.str(), bytes) << "run make_sample packaging/sample/sample.tnef";

    // The stream reads out of bytes itself, so bytes must stay unchanged until fclose.
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    TnefAttachmentList list;
    TnefReader reader;
    ASSERT_EQ(reader.Read(file, list), TnefOk);
    std::fclose(file);
    std::vector<std::string> names;
    for (TnefAttachment* a = list.First(); a; a = list.Next(a))
        names.push_back(a->Name());
    EXPECT_EQ(names,
        (std::vector<std::string> { "read-me.txt", "envelope.png",
            "Gr\xc3\xbc\xc3\x9f"
            "e aus Z\xc3\xbcrich \xe2\x80\x93 \xc3\x9c"
            "bersicht.txt" }));
    // Stops here on a shorter attachment, since the next line reads eight bytes.
    ASSERT_GE(list.At(2)->Size(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.At(2)->Data()), 8), "\x89PNG\r\n\x1a\n");
}

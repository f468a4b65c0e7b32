// The public sample streams, when they are present beside the project.
#include "tests/support/corpus.h"
#include "tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads each sample stream through TnefReader into a TnefAttachmentList and compares the
// attachments' names and sizes with a table and with the sample's own list file. A second test
// goes the other way, from the directory to the table, so a new .tnef file fails until it has a
// row in Samples. CorpusDir is shared by the name helper and both tests, which skip themselves
// when it is not a directory.
const fs::path CorpusDir = TnefCorpusDir();

struct Expected {
    const char* sample;
    // Name and size of each attachment in stream order; an empty list means the sample must give
    // no attachments.
    std::vector<std::pair<std::string, uint32_t>> attachments;
};

const Expected Samples[] = {
    { "one-file", { { "AUTHORS", 244 } } },
    { "two-files", { { "AUTHORS", 244 }, { "README", 893 } } },
    { "long-filename", { { "allproductsmar2000.dat", 279 } } },
    { "missing-filenames",
        { { "generpts.src", 61210 }, { "TechlibDEC99.doc", 33792 }, { "TechlibDEC99-JAN00.doc", 34304 },
            { "TechlibNOV99.doc", 33792 } } },
    { "data-before-name", { { "AUTOEXEC.BAT", 0 }, { "CONFIG.SYS", 0 }, { "boot.ini", 289 } } },
    { "multi-value-attribute", { { "208225__5_seconds__Voice_Mail.mp3", 10656 } } },
    { "unicode-mapi-attr", { { "example.dat", 1024 } } },
    { "unicode-mapi-attr-name",
        { { "spaconsole2.cfg", 8387 }, { "image001.png", 3815 }, { "image002.png", 3573 },
            { "image003.png", 3792 } } },
    { "MAPI_ATTACH_DATA_OBJ",
        { { "VIA_Nytt_1402.doc", 61952 }, { "VIA_Nytt_1402.pdf", 213685 },
            { "VIA_Nytt_14021.htm", 68919 } } },
    { "MAPI_OBJECT", { { "Untitled_Attachment", 628224 } } },
    { "body", {} },
    { "rtf", {} },
    { "triples", {} },
    { "garbage-at-end", {} },
    { "multi-name-property", {} },
};

// The names the sample's own list expects, leaving out message bodies.
std::set<std::string> ListedNames(const std::string& sample)
{
    // A set drops order and duplicates, so only the presence of a name can be checked with it. A
    // missing .list file gives an empty set and therefore no checks.
    std::set<std::string> names;
    std::ifstream in(CorpusDir / (sample + ".list"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.find("-body.") == std::string::npos)
            names.insert(line);
    }
    return names;
}

} // namespace

TEST(Corpus, NamesAndSizesOfEverySample)
{
    if (!fs::is_directory(CorpusDir))
        GTEST_SKIP() << "no sample streams at " << CorpusDir;
    for (const Expected& expected : Samples) {
        SCOPED_TRACE(expected.sample);
        fs::path path = CorpusDir / (std::string(expected.sample) + ".tnef");
        std::FILE* file = std::fopen(path.c_str(), "rb");
        // A fatal check, since the reader and fclose need an open file; the samples after this one
        // are then not run.
        ASSERT_NE(file, nullptr);
        TnefAttachmentList list;
        TnefReader reader;
        EXPECT_EQ(reader.Read(file, list), TnefOk);
        std::fclose(file);

        std::vector<std::pair<std::string, uint32_t>> got;
        std::set<std::string> names;
        for (TnefAttachment* a = list.First(); a; a = list.Next(a)) {
            got.emplace_back(a->Name(), a->Size());
            names.insert(a->Name());
            // A null pointer is accepted only for an empty attachment, such as the zero-sized
            // AUTOEXEC.BAT of "data-before-name".
            EXPECT_TRUE(a->Size() == 0 || a->Data() != nullptr);
        }
        EXPECT_EQ(got, expected.attachments);
        // This looks one way only: a listed name must have been read. A surplus attachment is
        // caught by the vector comparison above.
        for (const std::string& listed : ListedNames(expected.sample))
            EXPECT_TRUE(names.count(listed)) << listed;
    }
}

TEST(Corpus, EverySampleIsCovered)
{
    if (!fs::is_directory(CorpusDir))
        GTEST_SKIP() << "no sample streams at " << CorpusDir;
    std::set<std::string> known;
    for (const Expected& expected : Samples)
        known.insert(expected.sample);
    for (const auto& entry : fs::directory_iterator(CorpusDir)) {
        // Other files in the directory, such as the .list files, are passed over. The stem is what
        // the table holds: "one-file.tnef" is looked up as "one-file".
        if (entry.path().extension() == ".tnef") {
            EXPECT_TRUE(known.count(entry.path().stem().string())) << entry.path();
        }
    }
}

#pragma once

// Description round trips for the control tests: an object written as a
// "CObject" line with its own lines nested below, and such lines read back
// through the class registry.

#include "tests/object/object_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The object's lines as WriteObject gives them under "CObject".
inline std::vector<std::string> WrittenObject(const std::string& name, CObject* object)
{
    return WrittenLines(name, [&](CDescFile& file) { WriteObject(file, "CObject", object); });
}

// Reads the written lines back: `made` is the object the registry made for
// them (the caller deletes it); reading must end with the object.
inline void ReadBackObject(const std::vector<std::string>& lines, CObject*& made)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    CDescFile file;
    ASSERT_TRUE(file.OpenText(text.c_str(), true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(CreateFromLine(file, made), DescEnd);
}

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

// Writes the object, reads the lines back through the registry (what it
// makes must be a T, which the caller deletes) and writes that object again.
template <class T>
void WriteReadWrite(const std::string& name, CObject* object, std::vector<std::string>& first,
    std::vector<std::string>& second, T*& made)
{
    first = WrittenObject(name + "-1", object);
    CObject* copy = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadBackObject(first, copy));
    made = ObjectAs<T>(copy);
    if (!made)
        delete copy;
    ASSERT_NE(made, nullptr) << "the registry makes the object's own class";
    second = WrittenObject(name + "-2", made);
}

#pragma once

// Description round trips for the control tests: an object written as a
// "CObject" line with its own lines nested below, such lines read back
// through the class registry, and description texts read into an object or
// a dialog.

#include "controls/dialog.h"
#include "tests/object/object_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The object's lines as WriteObject gives them under "CObject".
inline std::vector<std::string> WrittenObject(const std::string& name, CObject* object)
{
    return WrittenLines(name, [&](CDescFile& file) { WriteObject(file, "CObject", object); });
}

// The lines as one text, each ended by a line feed.
inline std::string JoinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The object the registry makes for a text that starts with its "CObject"
// line (null when it makes none; the caller deletes it), and the read's
// result code.
inline CObject* ReadObject(const std::string& text, int& result)
{
    CDescFile file;
    CObject* made = nullptr;
    result = -1;
    if (file.OpenText(text.c_str(), true) && file.NextLine())
        result = CreateFromLine(file, made);
    return made;
}

// Reads the written lines back: `made` is the object the registry made for
// them (the caller deletes it); reading must end with the object.
inline void ReadBackObject(const std::vector<std::string>& lines, CObject*& made)
{
    int result = 0;
    made = ReadObject(JoinedLines(lines), result);
    EXPECT_EQ(result, DescEnd);
}

// The text's lines read into the object (its DescribeAll), or into the
// dialog as its whole description: the read's result code, -1 when the text
// cannot be opened.
inline int ReadInto(CObject& object, const std::string& text)
{
    CDescFile file;
    if (!file.OpenText(text.c_str(), true))
        return -1;
    return object.DescribeAll(DescRead, file);
}

inline int ReadDialog(CDialog& dialog, const std::string& text)
{
    CDescFile file;
    if (!file.OpenText(text.c_str(), true))
        return -1;
    return dialog.LoadDescription(file);
}

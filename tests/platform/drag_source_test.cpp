// What a drag out of the window offers, and where it cannot run.

#include "platform/drag_source.h"

#include <gtest/gtest.h>

namespace {

TEST(DragSource, UriListEscapesEveryByteOutsideTheUnreservedSet)
{
    struct Case {
        std::vector<std::string> paths;
        const char* list;
    };
    // A slash stays as it is, while a space becomes %20 and the characters # ? % become %23 %3F
    // %25. The two UTF-8 bytes of e acute are escaped one by one, and CR LF ends every entry, the
    // last included.
    const Case cases[] = {
        { { "/tmp/a.txt" }, "file:///tmp/a.txt\r\n" },
        { { "/tmp/a b#?%.txt" }, "file:///tmp/a%20b%23%3F%25.txt\r\n" },
        { { "/tmp/caf\xC3\xA9", "/tmp/new\nline" }, "file:///tmp/caf%C3%A9\r\nfile:///tmp/new%0Aline\r\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUriList(c.paths), c.list);
}

TEST(DragSource, WithoutAnX11WindowNothingIsDragged)
{
    std::string why;
    EXPECT_EQ(DragFilesOut(nullptr, { "/tmp/a.txt" }, &why), DragOutcome::Unavailable);
    EXPECT_EQ(why, "files can be dragged out only on X11");
}

} // namespace

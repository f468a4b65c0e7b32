// Recovering the HTML or text that an RTF body wraps.
#include "tnef/rtf_deencapsulate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds RTF literals to DeencapsulateRtf and checks the recovered content and the kind it reports.
// Recover also runs RtfWrapsWhat on the same input and expects the same kind, so the two functions
// are held in step by every test that uses it. Recovered HTML stays in the document's code page,
// recovered text is UTF-8, and RTF that wraps nothing gives an empty result. The last test bounds
// the output's size by the input's.
std::string Recover(const std::string& rtf, RtfWrapped expected)
{
    // The old contents show that the output is replaced, also when nothing is wrapped.
    std::string out = "old";
    EXPECT_EQ(DeencapsulateRtf(rtf.data(), rtf.size(), out), expected) << rtf;
    EXPECT_EQ(RtfWrapsWhat(rtf.data(), rtf.size()), expected) << rtf;
    return out;
}

const char* const HtmlHeader = "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                               "{\\colortbl;\\red0\\green0\\blue255;}\\uc1\r\n";

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

TEST(RtfDeencapsulate, HtmlWithHtmlrtfGroupsAndEscapes)
{
    std::string rtf = std::string(HtmlHeader)
        + "{\\*\\htmltag19 <html>}{\\*\\htmltag2 \\par }{\\*\\htmltag34 <body>}\r\n"
          "\\htmlrtf {\\b \\htmlrtf0 Caf\\'e9 \\u8364?5\\htmlrtf }\\htmlrtf0 \r\n"
          "\\htmlrtf \\par only for RTF readers\\htmlrtf0 "
          "{\\*\\htmltag84 <pre>}a\\tab b\\par\r\nc{\\*\\htmltag244 </pre>}"
          "{\\*\\htmltag84 <p title=\"x\\{y\\}\">}\\u1055?{\\*\\htmltag244 </p>}"
          "{\\*\\mhtmltag84 <a href=\"cid:rewritten\">}{\\*\\htmltag84 <a href=\"orig\">}"
          "{\\*\\htmltag35 </body>}}";
    EXPECT_EQ(Recover(rtf, RtfWrapped::Html),
        "<html>\r\n<body>Caf\xe9 \x80"
        "5<pre>a\tb\r\nc</pre><p title=\"x{y}\">&#1055;</p><a href=\"orig\"></body>");
}

TEST(RtfDeencapsulate, HtmlKeepsTheDocumentsCodePage)
{
    // A Cyrillic document: its letters stay in Windows-1251, as its HTML was.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\fromhtml1 {\\*\\htmltag64}\\'cf\\u1088?\\u8364?\\u20013?}";
    EXPECT_EQ(Recover(rtf, RtfWrapped::Html), "\xcf\xf0\x88&#20013;");
}

TEST(RtfDeencapsulate, TextAsUtf8)
{
    const struct {
        std::string body;
        std::string text;
    } cases[] = {
        { "caf\\'e9\\tab \\u8364?\\par line2\\line end", "caf\xc3\xa9\t\xe2\x82\xac\r\nline2\r\nend" },
        { "{\\uc2 \\u8364\\'80\\'80}x", "\xe2\x82\xacx" }, // two stand-in characters after \u
        { "\\u-10179?\\u-8704?", "\xf0\x9f\x98\x80" }, // a surrogate pair
        { "a\\bin3 {}}b", "ab" }, // binary data is skipped whole
        { "{\\*\\unknown hidden}{\\info{\\title hidden}}shown", "shown" },
        { "\\htmlrtf hidden\\htmlrtf0 shown\\{\\}\\\\", "shown{}\\" },
        { "\\lquote q\\rquote\\~x", "\xe2\x80\x98q\xe2\x80\x99\xc2\xa0x" },
    };
    for (const auto& c : cases) {
        std::string rtf
            = "{\\rtf1\\ansi\\ansicpg1252\\fromtext \\deff0{\\fonttbl{\\f0 Courier;}}\\f0 " + c.body + "}";
        EXPECT_EQ(Recover(rtf, RtfWrapped::Text), c.text);
    }
}

TEST(RtfDeencapsulate, OnlyTheHeaderSaysWhatIsWrapped)
{
    const std::string plain[] = {
        "{\\rtf1\\ansi\\deff0 just rtf\\par}",
        "{\\rtf1\\ansi hello \\fromhtml1 {\\*\\htmltag <p>}}", // after the text begins
        "{\\rtf1\\ansi\\fromhtml0 x}",
        "<html>not rtf</html>",
        "",
        "{\\rtf",
    };
    for (const std::string& rtf : plain)
        EXPECT_EQ(Recover(rtf, RtfWrapped::Nothing), "");
}

TEST(RtfDeencapsulate, OutputStaysWithinItsBound)
{
    // Inputs whose output is longer than they are: 500 times "\_" is 1000 bytes in and 1500 out.
    const std::string dense[] = {
        std::string(HtmlHeader) + "{\\*\\htmltag64}" + std::string(2000, '\x80'),
        "{\\rtf1\\fromtext " + std::string(3000, '\x80') + "}",
        "{\\rtf1\\fromtext " + Repeated("\\_", 500) + "}", // each a three-byte character
        "{\\rtf1\\fromhtml1 {\\*\\htmltag64}\\u-1\\u-1\\u-1\\u-1\\u-1}",
        "{\\rtf1\\fromtext \\u-10179\\u-10179\\u-10179\\u-10179}",
    };
    for (const std::string& rtf : dense) {
        std::string out;
        DeencapsulateRtf(rtf.data(), rtf.size(), out);
        // Without this, an empty output would meet the bound and prove nothing.
        EXPECT_FALSE(out.empty());
        EXPECT_LE(out.size(), rtf.size() * MaxDeencapsulatedExpansion);
    }
}

// Names as they are printed: control bytes written out, text kept.
#include "shell/escape.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeControls, TableOfNames) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain.el", "plain.el"},
        {"", ""},
        {"na\xc3\xafve \xce\xbb \xe4\xb8\xad \xf0\x9f\x98\x80.el",
         "na\xc3\xafve \xce\xbb \xe4\xb8\xad \xf0\x9f\x98\x80.el"},
        {"a\\b.el", "a\\b.el"}, // nothing else escaped: the backslash stays
        {"t\x1b]0;title\x07.el", "t\\e]0;title\\a.el"},
        {"\x1b[2J", "\\e[2J"},
        {"\x1b]52;c;aGk=\x07", "\\e]52;c;aGk=\\a"},
        {"\x9b"
         "31m",
         "\\x9b31m"}, // the 8-bit CSI
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},        // a C1 control written in UTF-8
        {"\xc2\xa0", "\xc2\xa0"}, // the first code after the C1 controls
        {"a\tb\nc\rd\be\ff\vg", "a\\tb\\nc\\rd\\be\\ff\\vg"},
        {std::string("n\0l", 3), "n\\x00l"},
        {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        {"\xff\xfe", "\\xff\\xfe"},                   // bytes of no sequence
        {"\xc3(", "\\xc3("},                          // a cut-off sequence
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},          // an overlong one
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},          // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // past U+10FFFF
        {"a\\e\x1b", "a\\\\e\\e"}, // with an escape the backslash doubles: one reading
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        const std::string out = escape_controls(c.in);
        EXPECT_EQ(out, c.out);
        for (unsigned char b : out)
            EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "a control byte is left: " << int(b);
    }
}

} // namespace

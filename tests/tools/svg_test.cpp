// The SVG picture of the cell screen: words at their cells, colours from the
// palette, backgrounds, blinking, and characters XML would misread.
#include "svg.h"

#include "console/console.h"

#include <gtest/gtest.h>

namespace {

void put(int x, int y, const char* text, int attr) {
    console::gotoxy(x, y);
    console::textattr(attr);
    console::cprintf("%s", text);
}

TEST(ScreenSvg, DrawsEveryWordAtItsCellInItsColours) {
    console::use_memory(20, 3);
    put(1, 1, " a<b  c&d ", 0x1E); // yellow on blue, two words
    put(3, 2, "\x01", 0x8F);       // a control byte, blinking white
    console::gotoxy(5, 3);
    std::string svg = pictures::screen_svg();
    EXPECT_EQ(svg.find("<svg "), 0u);
    EXPECT_NE(svg.find("width=\"180\" height=\"54\""), std::string::npos) << svg;
    // One background rectangle over the ten blue cells.
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"90\" height=\"18\" fill=\"#0000aa\"/>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<text x=\"9\" y=\"14\" textLength=\"27\" fill=\"#ffff55\">a&lt;b</text>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<text x=\"54\" y=\"14\" textLength=\"27\" fill=\"#ffff55\">c&amp;d</text>"),
              std::string::npos)
        << svg;
    // Byte 1 is the smiling face in UTF-8, never a control character.
    EXPECT_NE(svg.find("fill=\"#ffffff\" class=\"b\">\u263a</text>"), std::string::npos) << svg;
    // The cursor is underlined in its cell (column 5, row 3).
    EXPECT_NE(svg.find("<rect x=\"36\" y=\"51\" width=\"9\" height=\"2\""), std::string::npos)
        << svg;
    for (unsigned char c : svg)
        EXPECT_TRUE(c >= 0x20 || c == '\n') << "control byte " << int(c);
}

} // namespace

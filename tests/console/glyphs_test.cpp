/*
 * Checks which character is sent to the terminal for a cell's byte, in UTF-8 and in plain mode,
 * first on sample bytes and then over all 256.
 */
#include "console/glyphs.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using console::cell_glyph;

TEST(CellGlyph, CodePage437Pictures) {
    // Plain mode keeps printable ASCII and turns the rest into '?', even byte 0, which UTF-8 mode
    // shows as a space.
    const struct {
        unsigned char byte;
        char32_t utf8;
        char32_t plain;
    } cases[] = {
        {' ', U' ', U' '},      {'A', U'A', U'A'},      {'~', U'~', U'~'},
        {0, U' ', U'?'},        {1, U'\u263A', U'?'},   {9, U'\u25CB', U'?'},
        {10, U'\u25D9', U'?'},  {13, U'\u266A', U'?'},  {27, U'\u2190', U'?'},
        {31, U'\u25BC', U'?'},  {127, U'\u2302', U'?'}, {128, U'\u00C7', U'?'},
        {155, U'\u00A2', U'?'}, {176, U'\u2591', U'?'}, {205, U'\u2550', U'?'},
        {219, U'\u2588', U'?'}, {224, U'\u03B1', U'?'}, {254, U'\u25A0', U'?'},
        {255, U'\u00A0', U'?'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(cell_glyph(c.byte, true), c.utf8);
        EXPECT_EQ(cell_glyph(c.byte, false), c.plain);
    }
}

// Whatever a file holds, the terminal only ever receives visible characters.
TEST(CellGlyph, NoByteBecomesAControlCode) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; b++) {
        for (bool utf8 : {true, false}) {
            char32_t g = cell_glyph(static_cast<unsigned char>(b), utf8);
            SCOPED_TRACE(testing::Message() << "byte " << b << " utf8 " << utf8);
            // The upper range matters too: byte 155, sent raw, is the C1 control that starts an
            // escape sequence.
            EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g <= 0x9F));
            if (!utf8) {
                EXPECT_TRUE(g == static_cast<char32_t>(b) || g == U'?');
            }
        }
        // Byte 0 is left out because it shares the space with byte 32; otherwise two different
        // bytes must stay distinguishable on screen.
        if (b > 0) {
            EXPECT_TRUE(seen.insert(cell_glyph(static_cast<unsigned char>(b), true)).second)
                << "byte " << b << " shares its glyph";
        }
    }
}

} // namespace

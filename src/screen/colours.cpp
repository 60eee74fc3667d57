// The colour scheme and the one mapping from attribute codes to screen colours.
#include "screen/colours.h"

#include "analysis/filters.h"
#include "analysis/lexer.h"
#include "console/glyphs.h"
#include "screen/rows.h"
#include "store/lines.h"

// Colour settings (PC text palette numbers).
const int text_fg = 2;   // plain text: green
const int text_bg = 0;   // background of text and depth colours
const int screen_fg = 7; // clearing colour of the screen set-up
const int screen_bg = 0;
const int hidden_number_fg = 8; // gutter number of a hidden line
const int hidden_number_bg = 0;
const int string_fg = 7;
const int comment_fg = 8;
const int number_fg = 1; // gutter number of a visible line
const int number_bg = 0; // shared by numbers, strings and comments
const int bar_fg = 7;
const int bar_bg = 1;
// Depth colours from depth 0 mod 9 on: white, yellow, light blue, light red,
// light cyan, light magenta, red, cyan, magenta.
const int depth_palette[depth_palette_len] = {15, 14, 9, 12, 11, 13, 4, 3, 5};

unsigned char colour_text, colour_number, colour_hidden_number, colour_string, colour_comment,
    colour_bar;
int colour_on = 1;

console::Cell cell_row[scratch_cells];
char text_scratch[scratch_cells];
unsigned char attr_scratch[scratch_cells];

namespace {

unsigned char make_attr(int bg, int fg) {
    return static_cast<unsigned char>(bg * 16 + fg);
}

} // namespace

void init_colours() {
    colour_text = make_attr(text_bg, text_fg);
    colour_number = make_attr(number_bg, number_fg);
    colour_hidden_number = make_attr(hidden_number_bg, hidden_number_fg);
    colour_string = make_attr(number_bg, string_fg);
    colour_comment = make_attr(number_bg, comment_fg);
    colour_bar = make_attr(bar_bg, bar_fg);
}

unsigned char code_colour(unsigned char code) {
    if (!colour_on) return colour_text;
    switch (code) {
    case ATTR_PLAIN:
        return colour_text;
    // Under COM, comments left on code lines are drawn in the background
    // colour: they keep their columns but cannot be seen.
    case ATTR_COMMENT:
        return hide_comments ? make_attr(text_bg, 0) : colour_comment;
    case ATTR_STRING:
        return colour_string;
    case ATTR_BAR:
        return colour_bar;
    case ATTR_UNBALANCED:
        return colour_unbalanced;
    case ATTR_FOUND:
        return colour_found;
    default:
        break;
    }
    if (code < 128)
        return static_cast<unsigned char>(depth_palette[code % depth_palette_len] + text_bg * 16);
    return colour_text;
}

void render_cells(console::Cell* dest, const char* chars, const unsigned char* codes,
                  int32_t count) {
    for (int32_t i = 0; i < count; i++)
        dest[i] = console::Cell{console::cell_glyph(static_cast<unsigned char>(chars[i]), true),
                                code_colour(codes[i])};
}

void toggle_colour() {
    colour_on = colour_on ? 0 : 1;
    refresh_view();
}

void colours_reset() {
    colour_on = 1;
    init_colours();
}

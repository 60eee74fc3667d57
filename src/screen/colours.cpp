// The colour scheme and the one mapping from attribute codes to screen colours.
#include "screen/colours.h"

#include "analysis/filters.h"
#include "analysis/lexer.h"
#include "console/glyphs.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "store/lines.h"

unsigned char code_colour(unsigned char code) {
    if (!cur_screen().colour_on) return colour_text;
    switch (code) {
    case ATTR_PLAIN:
        return colour_text;
    // Under COM, comments left on code lines are drawn in the background
    // colour: they keep their columns but cannot be seen.
    case ATTR_COMMENT:
        return cur_filters().hide_comments ? make_attr(text_bg, 0) : colour_comment;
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
    int& on = cur_screen().colour_on;
    on = on ? 0 : 1;
    refresh_view();
}

// The colour scheme and the mapping of attribute codes to screen cells.
#pragma once

#include "console/console.h"

#include <cstdint>

struct Line;

// Colour settings (PC text palette numbers), fixed at build time.
constexpr int text_fg = 2;   // plain text: green
constexpr int text_bg = 0;   // background of text and depth colours
constexpr int screen_fg = 7; // clearing colour of the screen set-up
constexpr int screen_bg = 0;
constexpr int hidden_number_fg = 8; // gutter number of a hidden line
constexpr int hidden_number_bg = 0;
constexpr int string_fg = 7;
constexpr int comment_fg = 8;
constexpr int number_fg = 1; // gutter number of a visible line
constexpr int number_bg = 0; // shared by numbers, strings and comments
constexpr int bar_fg = 7;
constexpr int bar_bg = 1;
// Depth colours from depth 0 mod 9 on: white, yellow, light blue, light red,
// light cyan, light magenta, red, cyan, magenta.
constexpr int depth_palette_len = 9;
constexpr int depth_palette[depth_palette_len] = {15, 14, 9, 12, 11, 13, 4, 3, 5};

constexpr unsigned char make_attr(int bg, int fg) {
    return static_cast<unsigned char>(bg * 16 + fg);
}

// The attributes the settings give.
constexpr unsigned char colour_text = make_attr(text_bg, text_fg);
constexpr unsigned char colour_number = make_attr(number_bg, number_fg);
constexpr unsigned char colour_hidden_number = make_attr(hidden_number_bg, hidden_number_fg);
constexpr unsigned char colour_string = make_attr(number_bg, string_fg);
constexpr unsigned char colour_comment = make_attr(number_bg, comment_fg);
constexpr unsigned char colour_bar = make_attr(bar_bg, bar_fg);
// The status line of a view without the keys: dark grey on the bar's blue.
constexpr int other_bar_fg = 8;
constexpr unsigned char colour_bar_other = make_attr(bar_bg, other_bar_fg);
constexpr unsigned char colour_unbalanced = 0x8F; // white on black, blinking
constexpr unsigned char colour_found = 0x20;      // a mark: black on green, over every code
constexpr unsigned char colour_block = 0x30;      // black on cyan, over every code
constexpr unsigned char colour_match = 0x5F; // the match found: white on magenta, over the block

// The screen's scratch rows (Screen::cell_row and the like) are as wide as
// the console gets.
constexpr int scratch_cells = console::max_cols;

// The screen attribute for one attribute code under the current settings.
unsigned char code_colour(unsigned char code);
// Writes count cells (none when count <= 0) from the characters and codes.
void render_cells(console::Cell* dest, const char* chars, const unsigned char* codes,
                  int32_t count);
void toggle_colour(); // Alt-F5

// The colour scheme and the mapping of attribute codes to screen cells.
#pragma once

#include "console/console.h"

#include <cstdint>

struct Line;

// Colour settings (PC palette numbers), fixed at build time.
extern const int text_fg, text_bg, screen_fg, screen_bg, hidden_number_fg, hidden_number_bg,
    string_fg, comment_fg, number_fg, number_bg, bar_fg, bar_bg;
constexpr int depth_palette_len = 9;
extern const int depth_palette[depth_palette_len];

// Attributes computed once by init_colours.
extern unsigned char colour_text, colour_number, colour_hidden_number, colour_string,
    colour_comment, colour_bar;
constexpr unsigned char colour_unbalanced = 0x8F; // white on black, blinking
constexpr unsigned char colour_found = 0x0F;      // white on black
constexpr unsigned char colour_block = 0x30;      // black on cyan, over every code

extern int colour_on; // 1: codes shown in their colours; changed by toggle_colour

// Scratch rows shared by the bars, the message line and the text window.
constexpr int scratch_cells = console::max_cols; // a row as wide as the console gets
extern console::Cell cell_row[scratch_cells];
extern char text_scratch[scratch_cells];
extern unsigned char attr_scratch[scratch_cells];

void init_colours();
// The screen attribute for one attribute code under the current settings.
unsigned char code_colour(unsigned char code);
// Writes count cells (none when count <= 0) from the characters and codes.
void render_cells(console::Cell* dest, const char* chars, const unsigned char* codes,
                  int32_t count);
void toggle_colour(); // Alt-F5

void colours_reset();

#include "screen/colours.h"
const int text_fg = 2, text_bg = 0, screen_fg = 7, screen_bg = 0, hidden_number_fg = 8,
          hidden_number_bg = 0, string_fg = 7, comment_fg = 8, number_fg = 1, number_bg = 0,
          bar_fg = 7, bar_bg = 1;
const int depth_palette[depth_palette_len] = {15, 14, 9, 12, 11, 13, 4, 3, 5};
unsigned char colour_text, colour_number, colour_hidden_number, colour_string, colour_comment,
    colour_bar;
int colour_on = 1;
console::Cell cell_row[scratch_cells];
char text_scratch[scratch_cells];
unsigned char attr_scratch[scratch_cells];
void init_colours() {}
unsigned char code_colour(unsigned char) { return 0; }
void render_cells(console::Cell*, const char*, const unsigned char*, int32_t) {}
void render_cells(const Line*, console::Cell*, int32_t) {}
void toggle_colour() {}
void colours_reset() {}

// The cell screen drawn as SVG, for the pictures in the README.
#include "svg.h"

#include "console/console.h"

#include <string>

namespace pictures {

namespace {

constexpr int cell_width = 9;   // px per column
constexpr int cell_height = 18; // px per row
constexpr int baseline = 14;    // px from a row's top to the text's baseline
constexpr int font_size = 15;

const char* const palette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// A code point as UTF-8, with the characters XML gives a meaning escaped.
void append_char(std::string& out, char32_t c) {
    switch (c) {
    case '<':
        out += "&lt;";
        return;
    case '>':
        out += "&gt;";
        return;
    case '&':
        out += "&amp;";
        return;
    default:
        break;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One attribute of an element: ` name="value"`.
std::string attr(const char* name, int value) {
    return std::string(" ") + name + "=\"" + std::to_string(value) + "\"";
}
std::string attr(const char* name, const char* value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

// The cells of row y from x on that share the attribute of cell x.
int run_end(int x, int y) {
    unsigned char colours = console::cell_at(x, y).attr;
    while (x <= console::cols() && console::cell_at(x, y).attr == colours)
        x++;
    return x;
}

void draw_row(std::string& out, int y) {
    for (int x = 1, end; x <= console::cols(); x = end) {
        end = run_end(x, y);
        unsigned char colours = console::cell_at(x, y).attr;
        int top = (y - 1) * cell_height;
        if ((colours >> 4 & 7) != 0)
            out += "<rect" + attr("x", (x - 1) * cell_width) + attr("y", top) +
                   attr("width", (end - x) * cell_width) + attr("height", cell_height) +
                   attr("fill", palette[colours >> 4 & 7]) + "/>\n";
        // Each word of the run is placed at its own cell, so the picture keeps
        // the columns whatever the viewer does with blanks and font widths.
        for (int first = x; first < end;) {
            if (console::cell_at(first, y).ch == ' ') {
                first++;
                continue;
            }
            int last = first;
            std::string text;
            // Cells hold what shows: a wide character's right half adds nothing.
            while (last < end && console::cell_at(last, y).ch != ' ') {
                const console::Cell& cell = console::cell_at(last++, y);
                if (cell.ch == console::wide_right) continue;
                append_char(text, cell.ch);
                for (char32_t mark : console::marks_of(cell))
                    append_char(text, mark);
            }
            out += "<text" + attr("x", (first - 1) * cell_width) + attr("y", top + baseline) +
                   attr("textLength", (last - first) * cell_width) +
                   attr("fill", palette[colours & 15]) + ((colours & 0x80) ? " class=\"b\"" : "") +
                   ">" + text + "</text>\n";
            first = last;
        }
    }
}

} // namespace

std::string screen_svg() {
    int width = console::cols() * cell_width, height = console::rows() * cell_height;
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\"" + attr("width", width) +
                      attr("height", height) + ">\n";
    out += "<style>text{font-family:'DejaVu Sans Mono',Menlo,Consolas,monospace;font-size:" +
           std::to_string(font_size) +
           "px}.b{animation:blink 1s steps(1) infinite}"
           "@keyframes blink{50%{opacity:0}}</style>\n";
    out +=
        "<rect" + attr("width", width) + attr("height", height) + attr("fill", palette[0]) + "/>\n";
    for (int y = 1; y <= console::rows(); y++)
        draw_row(out, y);
    int cx = console::cursor_column(), cy = console::cursor_row();
    out += "<rect" + attr("x", (cx - 1) * cell_width) + attr("y", cy * cell_height - 3) +
           attr("width", cell_width) + attr("height", 2) + attr("fill", palette[15]) + "/>\n";
    out += "</svg>\n";
    return out;
}

} // namespace pictures

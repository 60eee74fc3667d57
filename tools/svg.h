// Pictures of the console: the cell screen as an SVG image, each cell in
// its attribute's colours from the PC text palette.
#pragma once

#include <string>

namespace pictures {

// The whole cell screen as an SVG document: one rectangle per run of cells
// with a background other than black, one text element per word placed at
// its cell, blinking cells marked to blink, and the cursor underlined.
std::string screen_svg();

} // namespace pictures

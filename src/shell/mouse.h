// The mouse: clicks place the cursor, the wheel scrolls, a drag marks a block.
#pragma once

#include "store/block.h"

extern BlockMark drag_anchor; // where the left button went down on text; unset otherwise

// Acts on console::con.last_mouse; bound to the mouse report's scan code.
void mouse_command();

void mouse_reset();

// The mouse: clicks place the cursor, the wheel scrolls, a drag marks a block.
#pragma once

#include "store/block.h"

// Acts on console::con.last_mouse; bound to the mouse report's scan code.
void mouse_command();

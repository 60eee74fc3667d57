// The mouse: clicks place the cursor, the wheel scrolls, a drag marks a block.
#pragma once

// Acts on console::last_mouse; bound to the mouse report's scan code.
void mouse_command();

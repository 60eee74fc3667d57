// The block commands: Ctrl-K followed by B, K, C, V, Y, H, T, W, R or I, and
// Ctrl-Q B and Ctrl-Q K, which go to the block's start and end. The marks
// themselves (for other ways of marking) are in store/block.h.
#pragma once

// Reads the key after Ctrl-K and runs its command; any other key does
// nothing. 0 when the text changed, else -1.
int block_command();
int goto_block_start(); // Ctrl-Q B; -1 when the mark is not set
int goto_block_end();   // Ctrl-Q K

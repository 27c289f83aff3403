// What game A's frame end asks of the app layer: its options and the
// controller banner.
#pragma once

// The current value of app option 0 to 8 (loaded on first use); 0 above 8.
// Option 2: show the frame rate.
int lu_option(unsigned index);
// Writes "PLAYER 1: %s" and, with a second pad, "PLAYER 2: %s" into the two
// 48-byte lines; how many lines are to be shown now (0 outside the 3,000 ms
// after the set of controllers last changed).
int lu_pad_banner(char lines[2][48]);

// What game A's title screen asks of the app's software drawing.
#pragma once

// Game B's title picture as big-endian RGBA5551 texels, bottom row first,
// into at most limit bytes; its width and height. Non-zero on success.
int lu_vx_logo(void* dest, unsigned limit, int* width, int* height);

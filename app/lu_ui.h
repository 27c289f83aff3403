// The app's software 2D drawing: primitives on plain 32-bit pixel buffers
// (the pause panel) and game B's title picture as a console texture for game
// A's title screen.
#pragma once

#include <cstdint>

// A drawing target: width x height words, red in bits 0..7, green 8..15,
// blue 16..23, alpha 24..31 (bytes R, G, B, A in memory).
struct lu_ui_image {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
};

// Every pixel = value.
void ui_clear(lu_ui_image* image, uint32_t value);
// Blends colour (alpha in bits 24..31) over the rectangle, clipped to the
// image; alpha 0 leaves the image as it is.
void ui_fill(lu_ui_image* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
// A frame of thickness t inside the rectangle: four fills.
void ui_frame(lu_ui_image* image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, uint32_t colour);
// One pixel of source colour and alpha a (1..255) blended over dest; each
// channel saturates at 255.
uint32_t ui_blend(uint32_t dest, uint32_t r, uint32_t g, uint32_t b, uint32_t a);

// Text inks: the colour where the font's shade is 1, then where it is 0
// ({R1, G1, B1, R0, G0, B0}).
typedef uint8_t lu_ui_ink[6];
extern const lu_ui_ink UI_INK_MENU, UI_INK_CURSOR, UI_INK_WHITE, UI_INK_GREY, UI_INK_TITLE;
enum { UI_LEFT = 0, UI_CENTRE = 1, UI_RIGHT = 2 };
// The width in pixels of a text at a size (game A's small font up to 24
// pixels, the large one above).
int32_t ui_text_width(int32_t size, const char* text);
// Draws a text whose baseline is at y, its box size pixels tall from
// size x 30 / 40 above it, aligned at x; its width.
int32_t ui_text(lu_ui_image* image, int32_t x, int32_t y, int32_t size, int32_t align, const uint8_t* ink,
                const char* text);

// Game B's title picture as big-endian RGBA5551 texels, bottom row first,
// into at most limit bytes; its width and height. Non-zero on success.
int lu_vx_logo(void* dest, unsigned limit, int* width, int* height);

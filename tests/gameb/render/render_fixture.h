// Helpers of the renderer's suite: the renderer opened once on a small game
// screen, Glide vertices from top-down game pixels, a plain drawing state
// and frames read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gameb/render/render.h"

namespace vxt {

// The game screen of the suite (the target has the same size).
constexpr int kW = 64, kH = 48;

struct Rgba {
  float r, g, b, a;  // 0..255
};

// A Glide vertex at top-down game pixel (x, y) with 1/w, colour and the
// texture coordinate (s, t) in the card's 0..256 units.
VX_NS::VxGlideVertex gv(float x, float y, float oow = 1.0f, Rgba c = {255, 255, 255, 255}, float s = 0,
                        float t = 0);

// The default state, then opaque untextured drawing of the vertex colour
// with depth off; the frame is cleared to black.
void plain_state();

// Two triangles over the rectangle of game pixels.
void rect(float x0, float y0, float x1, float y1, Rgba c, float oow = 1.0f);

// Presents the frame and reads the colour target: B, G, R, A per pixel.
std::vector<uint8_t> frame();

struct Px {
  int b, g, r, a;
};
Px at(const std::vector<uint8_t>& px, int x, int y, int width = kW);
testing::AssertionResult near(Px got, int r, int g, int b, int tol = 2);

// A file name in the suite's temporary folder.
std::string temp_path(const char* name);

}  // namespace vxt

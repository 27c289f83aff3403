// A recording double of the Glide-layer draws the display-list interpreter
// makes (triangles, polygons, clears, buffer swaps): each call is kept with
// its vertices and the render state at that moment.
#pragma once

#include <cstdint>
#include <vector>

#include "gameb/render/render.h"

namespace vxt {

struct GlideCall {
  enum Kind { Triangle, Polygon, Clear, Flip } kind;
  std::vector<VX_NS::VxGlideVertex> v;
  uint32_t colour = 0, alpha = 0, depth = 0;  // clears
  int32_t view = 0;                           // the view kind chosen for the draw
  VX_NS::VxGlideState st{};
};

// Puts the double in place of the draws and the buffer swap and forgets
// earlier calls.
void glide_double_install();
void glide_double_remove();
std::vector<GlideCall>& glide_calls();

}  // namespace vxt

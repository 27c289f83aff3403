/*
 * Swaps the global draw table and flip hook for recorders, so draws made through them land in one
 * shared list instead of reaching the renderer. Installing saves the real pointers and removing
 * puts them back, while the list stays readable until the next install.
 */
#include "tests/gameb/render/glide_double.h"

using namespace VX_NS;

namespace vxt {

namespace {

std::vector<GlideCall> s_calls;
VxDlDraw s_real;
VxGlHookFn s_real_flip;

GlideCall record(GlideCall::Kind k) {
  GlideCall c;
  c.kind = k;
  c.view = s_view;
  c.st = s_st;
  return c;
}

void triangle(const VxGlideVertex* a, const VxGlideVertex* b, const VxGlideVertex* c) {
  GlideCall r = record(GlideCall::Triangle);
  r.v = {*a, *b, *c};
  s_calls.push_back(r);
  // Reset only after record has copied the view, so a view kind lasts for one draw.
  s_view = 1;
}

void polygon(int32_t n, const VxGlideVertex* v) {
  GlideCall r = record(GlideCall::Polygon);
  r.v.assign(v, v + n);
  s_calls.push_back(r);
  s_view = 1;
}

void clear(uint32_t colour, uint32_t alpha, uint32_t depth) {
  GlideCall r = record(GlideCall::Clear);
  r.colour = colour, r.alpha = alpha, r.depth = depth;
  s_calls.push_back(r);
}

int32_t flip() {
  s_calls.push_back(record(GlideCall::Flip));
  return 1;
}

}  // namespace

void glide_double_install() {
  // A repeated install skips the save; otherwise s_real would hold the double itself and removal
  // could not restore the real draws.
  if (g_vxDlDraw.triangle != triangle) {
    s_real = g_vxDlDraw;
    s_real_flip = VxGlFlipHook;
  }
  g_vxDlDraw = {triangle, polygon, clear};
  VxGlFlipHook = flip;
  s_calls.clear();
}

void glide_double_remove() {
  if (g_vxDlDraw.triangle == triangle) {
    g_vxDlDraw = s_real;
    VxGlFlipHook = s_real_flip;
  }
}

std::vector<GlideCall>& glide_calls() { return s_calls; }

}  // namespace vxt

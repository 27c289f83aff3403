// The renderer's shader program: GLSL 3.30 source for the GPU layer, with
// the main stages "vs"/"fs" (the card's pixel pipeline: combine units,
// alpha test, fog, W-buffer, distance fade), the clear stages "cvs"/"cfs"
// and the blit stages "bvs" with "bfs" (plain) and "sfs" (sharp scaling).
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

extern const char vxr_shader_source[];

// The uniform block of the main stages, laid out as the shader's std140
// block (400 bytes).
struct VxrUniforms {
  int32_t cc_fn, cc_factor, cc_local, cc_other, cc_invert;
  int32_t ac_fn, ac_factor, ac_local, ac_other, ac_invert;
  int32_t tc_rgb_fn, tc_rgb_factor, tc_alpha_fn, tc_alpha_factor, tc_rgb_invert, tc_alpha_invert;
  int32_t has_tex, atest_fn, fog_mode, depth_mode;
  float atest_ref, vw, vh, xf;
  float konst[4], fog_color[4];
  float fog[64];
  int32_t fade_mode;
  float fade_near, fade_far, spare;
};
static_assert(sizeof(VxrUniforms) == 400);

VX_NS_END
